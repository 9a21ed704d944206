#pragma once
// The local date and time as the program's texts.

#include <functional>
#include <string>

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

LocalTime readLocalTime();
// "MM-DD-YYYY"
std::string dateText(const LocalTime& t);
// "hh:mm:ss"
std::string timeText(const LocalTime& t);

}  // namespace orvantix
