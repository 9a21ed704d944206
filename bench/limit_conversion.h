#pragma once
// The yardstick for the conversion: the same data file made the shortest way
// a program can make it. The bitmap comes in with one read, the whole table is
// formed with std::to_chars in one buffer and goes out with one write to a
// temporary file that is synced and renamed into place, as the program's own
// file is. Nothing here is shared with the program's code, so comparing the
// two files checks the program's bytes as well.

#include <cstdint>
#include <string>

namespace orvantix::bench {

struct LimitStamp {
    int month = 1;
    int day = 1;
    int year = 2000;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Converts the 24-bit bitmap at source into source + the format's ending in
// the current directory (format 1, 2 or 3). Returns the size of the file
// written; 0 when the bitmap cannot be read or the file cannot be written.
std::size_t convertAtTheLimit(const std::string& source, int format, const LimitStamp& stamp);

}  // namespace orvantix::bench
