#include "platform/win32/rules/temporary_files.h"

#include "platform/core/temporary_names.h"

namespace orvantix::win32 {

namespace {

bool isTemporaryLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

}  // namespace

std::u16string temporaryPrefix(std::u16string_view entry, std::size_t pidDigits) {
    std::u16string prefix(u".");
    prefix += entry.substr(0, temporaryEntryRoom(pidDigits));
    prefix += u'.';
    return prefix;
}

// A process number has at most ten digits (it is a 32-bit number); more, or
// none, is no writer's.
std::uint32_t temporaryWriterOf(std::u16string_view name, std::u16string_view prefix) {
    if (name.size() <= prefix.size() + 1 + temporaryLetterCount || !name.starts_with(prefix))
        return 0;
    const std::size_t lettersAt = name.size() - temporaryLetterCount;
    if (name[lettersAt - 1] != u'.') return 0;
    for (std::size_t i = lettersAt; i < name.size(); ++i)
        if (!isTemporaryLetter(name[i])) return 0;
    const std::u16string_view digits = name.substr(prefix.size(), lettersAt - 1 - prefix.size());
    if (digits.empty() || digits.size() > 10) return 0;
    std::uint64_t pid = 0;
    for (const char16_t c : digits) {
        if (c < u'0' || c > u'9') return 0;
        pid = pid * 10 + static_cast<std::uint64_t>(c - u'0');
    }
    return pid > 0xFFFFFFFFu ? 0 : static_cast<std::uint32_t>(pid);
}

}  // namespace orvantix::win32
