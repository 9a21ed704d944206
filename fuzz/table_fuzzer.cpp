// The table reader on hostile text. Inputs whose first byte is below 8 are turned
// into a real table first (size, format, words and whether its labels are named
// from the bytes, written by the converter's own writer) and then damaged by a
// few edits the bytes choose: lines dropped, doubled, swapped or cut, bytes
// changed. Whatever the text, the reading must end, list its problems in line
// order within the text's lines, and call a table whole only when the
// converter writes exactly that text for the words the reading gives back.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/posix/posix_system.h"
#include "tables/table_reader.h"
#include "writers/data_file_writer.h"

namespace orvantix::fuzz {

namespace {

const std::string sourceName = "t.bmp";
// The name line's comment word, after which the picture's name follows.
constexpr std::string_view originalNameWord = "'originalname: ";
constexpr std::size_t stampLength = 14;
constexpr std::string_view labelComment = "           'Longdatareadhelper";

// A table as the tests compare it. bytesWritten is the writer's own count, taken before the
// picture name in text is replaced.
struct Written {
    std::string text;
    std::uint32_t bytesWritten = 0;
};

// The moment whose label stamp is the 14 digits MMDDYYYYhhmmss.
LocalTime momentOf(std::string_view stamp) {
    // Reads length digits from at on; the caller must keep at + length within the stamp.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (stamp[i] - '0');
        return value;
    };
    // "03072024140509" becomes 2024, 3, 7, 14, 5, 9: the year stands third in the stamp but first
    // in LocalTime.
    return LocalTime{number(4, 4), number(0, 2),  number(2, 2),
                     number(8, 2), number(10, 2), number(12, 2)};
}

Written writeTable(OutputFormat format, std::uint16_t width, std::uint16_t height,
                   const std::vector<PixelWord>& words, const LocalTime& moment,
                   const std::string& labelName) {
    const std::string path = privateDirectory() + "/" + sourceName;
    PosixSystem system;
    DataFileWriter writer;
    writer.labelName = labelName;
    writer.open(system, path, format, BitmapInfo{width, height, 24, 54}, [&] { return moment; });
    for (const PixelWord word : words) writer.putPixel(word);
    const DataFileResult result = writer.close();
    require(result.complete(), "the writer could not write its table");
    Written written{readWholeFile(path + std::string(destinationEnding(format))),
                    result.bytesWritten};
    // The writer was handed the full path; the table names the picture as listed.
    const std::size_t nameAt = written.text.find(originalNameWord) + originalNameWord.size();
    written.text.replace(nameAt, written.text.find("\r\n", nameAt) - nameAt, sourceName);
    return written;
}

// A picture from the bytes: its size folded into the limits, its words drawn
// from a palette of one to four colours so that runs of every length occur.
struct Table {
    OutputFormat format = OutputFormat::words;
    std::uint16_t width = 1;
    std::uint16_t height = 1;
    std::vector<PixelWord> words;
    std::string labelName;  // empty for "bildname:" and the stamp's labels
};

Table tableFromChoices(Choices& choices) {
    Table t;
    t.format = allFormats[choose(choices, 3)];
    t.width = static_cast<std::uint16_t>(1 + choose(choices, 176));
    t.height = static_cast<std::uint16_t>(1 + choose(choices, choose(choices, 4) == 0 ? 132 : 24));
    const std::size_t paletteSize = 1 + choose(choices, 4);
    std::vector<PixelWord> palette;
    for (std::size_t i = 0; i < paletteSize; ++i)
        palette.push_back(static_cast<PixelWord>(nextChoice(choices)));
    const std::size_t count = std::size_t{t.width} * t.height;
    while (t.words.size() < count) {
        const std::size_t run = 1 + choose(choices, choose(choices, 2) == 0 ? 3 : 400);
        t.words.insert(t.words.end(), std::min(run, count - t.words.size()),
                       palette[choose(choices, paletteSize)]);
    }
    // Half the tables are named, the longest name among them.
    const std::string_view names[] = {"", "logo", "Pic_9x", "abcdefghijklmnop"};
    const std::size_t named = choose(choices, 6);
    if (named < std::size(names)) t.labelName = names[named];
    return t;
}

// Each piece keeps its line end, so joining them gives the text back exactly. "a\r\nb" becomes
// "a\r\n" and "b"; an empty text has no pieces.
std::vector<std::string> splitAfterLineEnds(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, next - start));
        start = next;
    }
    return lines;
}

// Makes zero to three edits, so some texts come back unchanged. It stops early once no line is
// left, since there is then no valid index to draw.
std::string damage(const std::string& text, Choices& choices) {
    std::vector<std::string> lines = splitAfterLineEnds(text);
    const std::size_t edits = choose(choices, 4);
    for (std::size_t e = 0; e < edits && !lines.empty(); ++e) {
        const std::size_t at = choose(choices, lines.size());
        switch (choose(choices, 6)) {
            case 0:
                lines.erase(lines.begin() + static_cast<long>(at));
                break;
            case 1:
                lines.insert(lines.begin() + static_cast<long>(at), lines[at]);
                break;
            case 2:
                // Both indices may be the same, which leaves the text as it was.
                std::swap(lines[at], lines[choose(choices, lines.size())]);
                break;
            case 3:
                // The new length is at most the old one, so a line never grows. Cutting off its
                // line end joins it to the next line.
                lines[at].resize(choose(choices, lines[at].size() + 1));
                break;
            case 4:
                // An earlier cut may have left the line empty, and then it has no character to
                // change.
                if (!lines[at].empty())
                    lines[at][choose(choices, lines[at].size())] =
                        static_cast<char>(nextChoice(choices));
                break;
            default:
                // Drops this line and all after it, as in a file that was cut short; at 0 nothing
                // remains.
                lines.resize(at);
                break;
        }
    }
    std::string damaged;
    for (const std::string& line : lines) damaged += line;
    return damaged;
}

std::size_t lineCount(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In "\r\n" only the "\n" counts, while a "\r" on its own ends a line too. "a\r\nb" has
        // one line end, and its unfinished last line makes the total 2.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++lines;
    }
    return lines + (text.empty() || text.back() == '\n' || text.back() == '\r' ? 0 : 1);
}

// Holds for every reading, whole or not, so it runs on damaged and on arbitrary text alike.
void checkProblemList(const TableReading& reading, std::string_view text) {
    // The list stops growing at listedProblemLimit while problemCount may go beyond it.
    require(reading.problems.size() == std::min(reading.problemCount, listedProblemLimit),
            "the listed problems do not match the count");
    const std::size_t last = lineCount(text) + 1;
    for (std::size_t i = 0; i < reading.problems.size(); ++i) {
        const TableProblem& p = reading.problems[i];
        if (p.line < 1 || p.line > last)
            fail("a problem at line " + std::to_string(p.line) + " of a text of " +
                 std::to_string(last - 1) + " lines: " + p.what);
        require(!p.what.empty(), "a problem without a text");
        require(i == 0 || reading.problems[i - 1].line <= p.line, "problems out of line order");
    }
    // Zero by zero means no size was taken. If either number is set, both must lie within the
    // limits.
    if (reading.width != 0 || reading.height != 0)
        require(reading.width >= 1 && reading.width <= 176 && reading.height >= 1 &&
                    reading.height <= 132,
                "a size outside the limits was taken");
    // Without a size the product is 0, so no words may be given back either.
    require(reading.words.size() <= std::size_t{reading.width} * reading.height,
            "more words than the size holds");
}

// A whole table is the converter's own text for its words, name and stamp.
void checkWholeTable(const TableReading& reading, std::string_view text) {
    require(reading.format.has_value(), "a whole table of no format");
    require(reading.words.size() == std::size_t{reading.width} * reading.height,
            "a whole table without all its words");
    std::string stamp = "00000000000000";
    const std::size_t label = text.find(labelComment, text.find("\r\ndata "));
    if (label != std::string_view::npos && label >= 20 && reading.labelName.empty())
        stamp = text.substr(label - 20, stampLength);
    Written again = writeTable(*reading.format, reading.width, reading.height, reading.words,
                               momentOf(stamp), reading.labelName);
    const std::size_t nameAt = again.text.find(originalNameWord) + originalNameWord.size();
    again.text.replace(nameAt, sourceName.size(), reading.sourceName);
    if (again.text != text) fail("a whole table differs from what the converter writes for it");
    if (again.bytesWritten != reading.byteCount)
        fail("byte count " + std::to_string(reading.byteCount) + ", the converter counts " +
             std::to_string(again.bytesWritten));
}

}  // namespace

}  // namespace orvantix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvantix::fuzz::createPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    using namespace orvantix::fuzz;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty() || static_cast<unsigned char>(input[0]) >= 8) {
        const TableReading reading = readTable(input);
        checkProblemList(reading, input);
        if (reading.whole()) checkWholeTable(reading, input);
        return 0;
    }
    Choices choices{fnv1a(input)};
    const Table table = tableFromChoices(choices);
    const Written written = writeTable(table.format, table.width, table.height, table.words,
                                       LocalTime{2024, 3, 7}, table.labelName);
    const TableReading intact = readTable(written.text);
    if (!intact.whole()) fail("a table as written is not whole: " + intact.problems[0].what);
    require(intact.words == table.words, "a table as written reads back to other words");
    require(intact.byteCount == written.bytesWritten, "the byte count differs from the writer's");
    const std::string damaged = damage(written.text, choices);
    const TableReading reading = readTable(damaged);
    checkProblemList(reading, damaged);
    if (reading.whole()) checkWholeTable(reading, damaged);
    return 0;
}
