#pragma once
// The one output file of a conversion: header, dimensions, data lines eight
// entries long with label lines in long tables, trailer, and the byte count.

#include <cstdint>
#include <string>
#include <string_view>

#include "bitmap/bitmap_info.h"
#include "platform/clock.h"
#include "platform/fixed_field.h"
#include "platform/text_output_file.h"

namespace orvantix {

using OutputFormat = int;  // menu entry 1 to 8; 1 to 3 convert

constexpr std::uint16_t labelThreshold = 3072;
constexpr unsigned rawLabelLimit = labelThreshold - 8;            // 3064
constexpr unsigned runLengthLabelLimit = labelThreshold / 3 - 8;  // 1016

// The ending appended to the source name: "_16.txt", ".txt" or "_RLE.txt";
// "" for a format that writes no file.
std::string_view destinationEnding(OutputFormat format);

// What close reports: the byte count of the tables, and whether the file
// really reached the disk (and if not, why).
struct DataFileResult {
    std::uint32_t bytesWritten = 0;
    OutputFailure failure = OutputFailure::none;
    bool complete() const { return failure == OutputFailure::none; }
};

class DataFileWriter {
public:
    DataFileWriter();

    // Creates sourceName + ending in the current directory, takes the label
    // stamp from one reading of clock and writes the header up to the
    // dimensions. Every state field starts afresh. A format other than 1 to 3
    // creates nothing, and close then reports the file as not created. Call it
    // once per writer, or again after close.
    void open(const std::string& sourceName, OutputFormat format, const BitmapInfo& info,
              const LocalTimeSource& clock);
    // Counts the pixel for the label rule and hands it to the format's entry writer.
    void putPixel(PixelWord word);
    // Writes the pending run (format 3), the trailer, and puts the file in place.
    // The count is reported whether or not the file reached the disk.
    DataFileResult close();

    // The line and label step before each entry: ", " within a line, or a line
    // break with "data ", preceded by a label line once limit pixels have been
    // taken since the last one.
    void beginEntry(unsigned limit);

    // State the entry writers share.
    TextOutputFile out;
    OutputFormat format = 1;
    FixedField stamp{20};
    FixedField label{20};
    std::uint8_t itemsOnLine = 10;
    std::uint16_t pixelsSinceLabel = 0;
    std::uint16_t labelCounter = 0;
    std::uint32_t bytesWritten = 2;
    // Run state, format 3 only.
    bool runStarted = false;
    PixelWord previousWord = 0;
    std::uint8_t runCount = 0;
};

// "MMDDYYYYhhmmss" of the given moment.
std::string labelStamp(const LocalTime& t);

}  // namespace orvantix
