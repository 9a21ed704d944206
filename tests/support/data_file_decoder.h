#pragma once
// Reads the text of a data file back: its header lines, the dimensions, the
// entries of every data line, the label lines and where they stand, and the
// pixel words the entries stand for. Strict about the layout, so a test or a
// fuzzer learns the first thing that is out of place; never fails on any input.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "writers/data_file_writer.h"

namespace orvantix::test {

struct RunTriple {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    std::uint8_t count = 0;
    bool operator==(const RunTriple&) const = default;
};

struct DataFileLabel {
    std::string stamp;               // the 14 digits in front of the number
    unsigned number = 0;             // 1 for the first label line of the file
    std::size_t beforeDataLine = 0;  // index (from 0) of the data line behind it
    std::string line;                // the whole line without CR LF, NULs included
};

struct DecodedDataFile {
    // The first thing that is not as a data file has it, with its line number
    // (from 1); empty when the whole text reads as a data file.
    std::string problem;
    std::vector<std::string> headerLines;  // the lines above the dimensions line
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::size_t> entriesPerLine;  // entries of each data line
    std::vector<DataFileLabel> labels;
    // Formats 1 and 2: one word per entry. Format 3: each triple's word
    // repeated count + 1 times.
    std::vector<PixelWord> words;
    std::vector<RunTriple> triples;  // format 3 only
    bool ok() const { return problem.empty(); }
};

// format is 1 (words with "%"), 2 (high, low byte) or 3 (high, low, count).
DecodedDataFile decodeDataFile(std::string_view text, int format);
inline DecodedDataFile decodeDataFile(std::string_view text, OutputFormat format) {
    return decodeDataFile(text, menuEntryOf(format));
}

// The rule line that opens and closes every data file, without CR LF.
std::string ruleLine();

}  // namespace orvantix::test
