#pragma once
// Reading a data table back from its text: which format its frame names,
// whether every line is where and as the converter writes it, the byte count
// the result screen showed, and the pixel words it holds. Memory in, memory
// out; no file and no system call, so any front end can use it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "writers/data_file_writer.h"

namespace orvantix {

// Larger than any table the converter writes (the largest, format 2 of a
// 176 x 132 picture, is about 200 KB); a longer text is refused unread.
constexpr std::size_t largestTableText = std::size_t{1} << 20;

// The reading keeps this many problems with their lines and counts the rest.
constexpr std::size_t listedProblemLimit = 100;

struct TableProblem {
    std::size_t line = 0;  // from 1; one past the last line for a table cut short
    std::string what;
    bool operator==(const TableProblem&) const = default;
};

struct TableReading {
    // The format the frame names (or the entries suggest, when the frame is
    // damaged); none when nothing tells.
    std::optional<OutputFormat> format;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::string sourceName;  // from the name line
    // The name the labels begin with, from the head label ("logo:") of a
    // table named for one program among others; empty under "bildname:".
    std::string labelName;
    // 2 for the dimensions, then 2 per pixel (formats 1 and 2) or 3 per
    // triple (format 3), over the entries the table holds.
    std::uint32_t byteCount = 0;
    // The pixels in storage order (bottom row first), width x height of them
    // when the table is whole.
    std::vector<PixelWord> words;
    std::vector<TableProblem> problems;  // the first listedProblemLimit, in line order
    std::size_t problemCount = 0;        // all of them
    bool whole() const { return problemCount == 0; }
};

// Reads text as a table of any of the three formats. Never fails: whatever the
// text is, the reading says what is wrong with it, line by line.
TableReading readTable(std::string_view text);

// The problems of a reading as the check report lists them under the table's
// name: "NAME:LINE: what" for each one kept, then "NAME: N more problems not
// listed" ("1 more problem") when more were counted than kept; empty for a
// whole table. The name and the problems are made printable, so no control
// byte of a file name or a table reaches the terminal or the page.
std::string tableProblemLines(const TableReading& reading, std::string_view name);

// The last line of the check report: "NAME: whole, format N (name), W x H, B
// bytes" for a whole table (and ", named LABELNAME" for a named one), else
// "NAME: N problem(s)" counting all of them, the unlisted ones too. The name
// is made printable as above.
std::string tableVerdictLine(const TableReading& reading, std::string_view name);

}  // namespace orvantix
