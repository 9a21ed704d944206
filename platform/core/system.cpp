#include "platform/core/system.h"

namespace orvantix {

std::string openFailureText(const FileFacts& facts) {
    switch (facts.failure) {
        case OpenFailure::none:
            return "";
        case OpenFailure::notFound:
            return "no such file";
        case OpenFailure::directory:
            return "is a directory";
        case OpenFailure::notRegular:
            return "not a regular file";
        case OpenFailure::unreadable:
            return "cannot be read";
        case OpenFailure::systemError:
            return facts.systemText;
    }
    return "";
}

bool System::writeText(std::FILE* stream, std::string_view utf8) {
    return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
}

}  // namespace orvantix
