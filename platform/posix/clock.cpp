// Local time on POSIX systems.

#include <ctime>

#include "platform/posix/system_functions.h"

namespace orvantix {

// Reads the system clock anew and converts it to local time; should the
// conversion fail, the default LocalTime (all zero, 1 January) stands.
LocalTime readLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return LocalTime{};
    return localTimeOf(parts);
}

}  // namespace orvantix
