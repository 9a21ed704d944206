#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace orvantix {

// Reads the system clock anew and converts it to local time; should the
// conversion fail, the default LocalTime (all zero, 1 January) stands.
LocalTime readLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    LocalTime t;
    if (localtime_r(&now, &parts) == nullptr) return t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    return t;
}

std::string dateText(const LocalTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.month, t.day, t.year);
    return text;
}

std::string timeText(const LocalTime& t) {
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

}  // namespace orvantix
