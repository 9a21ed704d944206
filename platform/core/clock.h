#pragma once
// The local date and time as the program's texts; System::localTime (system.h)
// gives the moment.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvantix {

struct LocalTime {
    int year = 0;
    int month = 1;  // 1 to 12
    int day = 1;
    int hour = 0;  // 0 to 23
    int minute = 0;
    int second = 0;
};

using LocalTimeSource = std::function<LocalTime()>;

// The moment that the C library's broken-down time holds, as the backends'
// clocks read it.
LocalTime localTimeOf(const std::tm& parts);

// "MM-DD-YYYY"
std::string dateText(const LocalTime& t);
// "hh:mm:ss"
std::string timeText(const LocalTime& t);

// The moment of "YYYY-MM-DDTHH:MM:SS"; none for anything else or a date that
// does not exist.
std::optional<LocalTime> momentOfStamp(std::string_view text);

}  // namespace orvantix
