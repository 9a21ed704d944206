#include "platform/win32/rules/entry_names.h"

#include <array>

#include "platform/core/temporary_names.h"

namespace orvantix::win32 {

namespace {

constexpr std::array<std::u16string_view, 4> plainDevices = {u"CON", u"PRN", u"AUX", u"NUL"};
constexpr std::array<std::u16string_view, 2> numberedDevices = {u"COM", u"LPT"};

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

// The last name of path: after the last separator, or after "D:" in a name
// such as "D:x" that has none.
std::u16string_view lastNameOf(std::u16string_view path) {
    const std::size_t separator = path.find_last_of(u"\\/");
    if (separator != std::u16string_view::npos) return path.substr(separator + 1);
    if (path.size() >= 2 && path[1] == u':') return path.substr(2);
    return path;
}

// The part of a name that Windows compares with the device names: up to its
// first dot (or a colon, as in "COM1:"), trailing blanks dropped.
std::u16string_view deviceStemOf(std::u16string_view name) {
    name = name.substr(0, name.find_first_of(u".:"));
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    return name;
}

bool holdsForbiddenCharacter(std::u16string_view name) {
    for (const char16_t c : name)
        if (c < 0x20 || std::u16string_view(u"<>:\"|?*").find(c) != std::u16string_view::npos)
            return true;
    return false;
}

}  // namespace

bool isDeviceName(std::u16string_view path) {
    const std::u16string_view stem = deviceStemOf(lastNameOf(path));
    for (const std::u16string_view device : plainDevices)
        if (equalIgnoringCase(stem, device)) return true;
    if (stem.size() != 4 || stem[3] < u'1' || stem[3] > u'9') return false;
    for (const std::u16string_view device : numberedDevices)
        if (equalIgnoringCase(stem.substr(0, 3), device)) return true;
    return false;
}

EntryNameFault entryNameFault(std::u16string_view path) {
    const std::u16string_view name = lastNameOf(path);
    if (name.size() > longestEntryName) return EntryNameFault::tooLong;
    if (holdsForbiddenCharacter(name) ||
        (!name.empty() && (name.back() == u'.' || name.back() == u' ')))
        return EntryNameFault::notAllowed;
    if (isDeviceName(name)) return EntryNameFault::device;
    return EntryNameFault::none;
}

}  // namespace orvantix::win32
