#pragma once
// The conversion as the benchmarks and the instruction counts run it: the core
// (bitmap bytes to the finished data file) and the whole run on the console
// model, each in the current directory on a picture written there.

#include <cstdint>
#include <memory>
#include <string>

#include "limit_conversion.h"

namespace orvantix::bench {

constexpr const char* pictureName = "picture.bmp";

// The stamp the fixtures' clock gives, for the limit program's labels.
LimitStamp fixtureStamp();

// Opens the picture, checks its header, reads every pixel into the data file
// writer and closes both: everything a conversion does but the screen.
// Returns the byte count; 0 when the file was not written.
std::uint32_t convertCore(int format);

// The run as the program does it, on a console model whose device shows
// nothing and whose clock is virtual, so the closing pause costs no time.
class ConsoleModelRun {
public:
    ConsoleModelRun();
    ~ConsoleModelRun();
    // Returns the byte count the result screen shows; 0 when it shows none.
    std::uint32_t convert(int format);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The name the data file of the format gets.
std::string dataFileName(int format);

}  // namespace orvantix::bench
