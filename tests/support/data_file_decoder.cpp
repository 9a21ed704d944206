/*
 * Reads a data file's text in one pass from top to bottom, collecting what it holds and stopping
 * at the first thing out of place. decodeDataFile checks the format, has splitLines settle the
 * line ends, then hands the lines to a Decoder that fills the caller's result in place, so what
 * was read before a fault stays in it. Later checks lean on earlier results: a label is placed by
 * the number of data lines so far, and a data line is judged by the size of the one before it.
 */
#include "support/data_file_decoder.h"

#include <optional>

namespace orvantix::test {

namespace {

constexpr std::string_view labelComment = "           'Longdatareadhelper";
constexpr std::size_t labelFieldWidth = 20;
constexpr std::size_t stampLength = 14;
// Only the last data line of a file may hold fewer entries than this.
constexpr std::size_t entriesPerFullLine = 8;

struct Lines {
    std::vector<std::string> lines;
    std::string problem;
};

// Every line must end with CR LF, the last one included; a lone CR or LF is a fault.
Lines splitLines(std::string_view text) {
    Lines out;
    std::size_t start = 0;
    // An empty text never enters the loop and gives neither lines nor a problem; run then reports
    // it as too short.
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        const std::string where = "line " + std::to_string(out.lines.size() + 1);
        if (end == std::string_view::npos) {
            out.problem = where + ": no CR LF at the end of the file";
            return out;
        }
        // The bound is tested before text[end + 1] is read, because a CR as the very last byte has
        // nothing behind it.
        if (text[end] != '\r' || end + 1 >= text.size() || text[end + 1] != '\n') {
            out.problem = where + ": a line end other than CR LF";
            return out;
        }
        out.lines.emplace_back(text.substr(start, end - start));
        start = end + 2;
    }
    return out;
}

// Unsigned decimal, no sign, blank or leading zero, at most max.
std::optional<unsigned> parseNumber(std::string_view digits, unsigned max) {
    // Five digits are enough for 65535, the largest max used here, and keep value at 99999 or
    // below, so the sum cannot overflow before the range test at the end.
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Gives at least one item: an empty list yields one empty item, and a trailing ", " an empty last
// one, both of which parseNumber refuses. A comma without its blank does not split, so "1,2" stays
// one item and fails as a number too. The items are views into the line and must not outlive it.
std::vector<std::string_view> splitItems(std::string_view list) {
    std::vector<std::string_view> items;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(", ", start);
        if (comma == std::string_view::npos) {
            items.push_back(list.substr(start));
            return items;
        }
        items.push_back(list.substr(start, comma - start));
        start = comma + 2;
    }
}

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

struct Decoder {
    int format;
    DecodedDataFile& out;
    std::size_t lineNumber = 0;

    // Keeps the first message only, so a caller may report a broader fault on top of a precise
    // one: when readDimensions has failed, the "no dimensions line" of run changes nothing. It
    // returns false so that a reader can leave with it directly.
    bool fail(const std::string& what) {
        if (out.problem.empty()) out.problem = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    }

    bool readDimensions(std::string_view line) {
        // The 5 skips "data ", which run has already found at the start of the line; readDataLine
        // relies on the same check.
        const std::vector<std::string_view> items = splitItems(line.substr(5));
        if (items.size() != 2) return fail("the dimensions line does not hold two numbers");
        const auto width = parseNumber(items[0], 65535);
        const auto height = parseNumber(items[1], 65535);
        if (!width || !height) return fail("the dimensions are not plain numbers");
        out.width = *width;
        out.height = *height;
        return true;
    }

    bool readEntries(const std::vector<std::string_view>& items) {
        for (const std::string_view item : items) {
            // The length test refuses a lone "%", which has no number in front.
            if (item.size() < 2 || item.back() != '%') return fail("an entry without its %");
            const auto word = parseNumber(item.substr(0, item.size() - 1), 65535);
            if (!word) return fail("an entry that is not a 16-bit number");
            out.words.push_back(static_cast<PixelWord>(*word));
        }
        return true;
    }

    // Joins perEntry numbers to one entry, high byte first: 1, 44 is the word 1 x 256 + 44 = 300.
    // In format 3, the entry 1, 44, 2 is kept as a triple and also adds 300 to words three times.
    bool readBytes(const std::vector<std::string_view>& items, std::size_t perEntry) {
        if (items.size() % perEntry != 0) return fail("a data line with a broken entry");
        for (std::size_t i = 0; i < items.size(); i += perEntry) {
            unsigned values[3] = {};
            for (std::size_t k = 0; k < perEntry; ++k) {
                const auto value = parseNumber(items[i + k], 255);
                if (!value) return fail("a number that is not an 8-bit number");
                values[k] = *value;
            }
            const auto word = static_cast<PixelWord>(values[0] * 256 + values[1]);
            if (perEntry == 2) {
                out.words.push_back(word);
                continue;
            }
            out.triples.push_back(RunTriple{static_cast<std::uint8_t>(values[0]),
                                            static_cast<std::uint8_t>(values[1]),
                                            static_cast<std::uint8_t>(values[2])});
            // The stored count is one less than the run length, so 0 stands for one pixel and 255
            // for 256.
            out.words.insert(out.words.end(), values[2] + 1, word);
        }
        return true;
    }

    bool readDataLine(std::string_view line) {
        const std::vector<std::string_view> items = splitItems(line.substr(5));
        const std::size_t perEntry = format == 1 ? 1 : static_cast<std::size_t>(format);
        // The division rounds down, so 25 numbers in format 3 pass here as 8 entries; readBytes
        // then refuses them, since 25 mod 3 is 1.
        const std::size_t entries = items.size() / perEntry;
        // A short line is accepted when it is read and only faulted once another data line
        // follows, which is how the last one may be short.
        if (!out.entriesPerLine.empty() && out.entriesPerLine.back() != entriesPerFullLine)
            return fail("a data line follows one that is not full");
        if (entries == 0 || entries > entriesPerFullLine)
            return fail("a data line with " + std::to_string(entries) + " entries");
        out.entriesPerLine.push_back(entries);
        return format == 1 ? readEntries(items) : readBytes(items, perEntry);
    }

    // The 20-character field: stamp, number, ":" and NULs up to the width.
    bool readLabel(const std::string& line) {
        if (out.entriesPerLine.empty()) return fail("a label line before the first data line");
        // beforeDataLine holds the number of data lines read when the label came, so an equal
        // value means that none stood between the two labels.
        if (!out.labels.empty() && out.labels.back().beforeDataLine == out.entriesPerLine.size())
            return fail("two label lines in a row");
        const std::string_view field = std::string_view(line).substr(0, labelFieldWidth);
        const std::size_t colon = field.find(':');
        // The number needs at least one digit between stamp and colon. Label 1 has its colon at
        // index 15 and NULs at 16 to 19; a five-digit number puts the colon at index 19 and leaves
        // no room for NULs.
        if (colon == std::string_view::npos || colon <= stampLength)
            return fail("a label without stamp, number and colon");
        for (std::size_t i = colon + 1; i < field.size(); ++i)
            if (field[i] != '\0') return fail("a label field not filled with NUL bytes");
        const std::string_view stamp = field.substr(0, stampLength);
        for (const char c : stamp)
            if (c < '0' || c > '9') return fail("a label stamp that is not 14 digits");
        const auto number = parseNumber(field.substr(stampLength, colon - stampLength), 65535);
        if (!number) return fail("a label number that is not a plain number");
        if (*number != out.labels.size() + 1) return fail("label numbers out of order");
        if (!out.labels.empty() && out.labels.front().stamp != stamp)
            return fail("labels with different stamps");
        out.labels.push_back(
            DataFileLabel{std::string(stamp), *number, out.entriesPerLine.size(), line});
        return true;
    }

    // The exact length is tested first, because substr throws when its start lies behind the end
    // of the text.
    static bool isLabelLine(std::string_view line) {
        return line.size() == labelFieldWidth + labelComment.size() &&
               line.substr(labelFieldWidth) == labelComment;
    }

    void run(const std::vector<std::string>& lines) {
        const std::size_t headerSize = format == 3 ? 5 : 4;
        // The four lines beyond the header are the least a file can have: dimensions, one data
        // line, the end marker and the closing rule. This check also makes the fixed indexes below
        // valid.
        if (lines.size() < headerSize + 4) {
            lineNumber = lines.size();
            fail("too few lines for a data file");
            return;
        }
        // lineNumber serves as an index from 0 here; from the next statement on it is the number
        // from 1 that fail prints, and it must be set before each check.
        for (; lineNumber < headerSize; ++lineNumber) out.headerLines.push_back(lines[lineNumber]);
        lineNumber = 1;
        if (lines[0] != ruleLine()) {
            fail("not the rule line");
            return;
        }
        lineNumber = headerSize;
        if (!lines[headerSize - 1].empty()) {
            fail("no empty line above the dimensions");
            return;
        }
        lineNumber = headerSize + 1;
        if (!startsWith(lines[headerSize], "data ") || !readDimensions(lines[headerSize])) {
            fail("no dimensions line");
            return;
        }
        std::size_t next = headerSize + 1;
        for (; next < lines.size() && lines[next] != "'End of Bitmap"; ++next) {
            lineNumber = next + 1;
            const std::string& line = lines[next];
            const bool read = startsWith(line, "data ") ? readDataLine(line)
                              : isLabelLine(line)       ? readLabel(line)
                                                  : fail("neither a data line nor a label line");
            if (!read) return;
        }
        lineNumber = next + 1;
        if (out.entriesPerLine.empty()) {
            fail("no data line");
            return;
        }
        // readLabel cannot know what follows it, so a label right above the end marker is caught
        // here.
        if (!out.labels.empty() && out.labels.back().beforeDataLine == out.entriesPerLine.size()) {
            fail("a label line without a data line behind it");
            return;
        }
        if (next >= lines.size()) {
            fail("no end marker");
            return;
        }
        lineNumber = next + 2;
        if (next + 1 >= lines.size() || lines[next + 1] != ruleLine()) {
            fail("no closing rule line");
            return;
        }
        if (next + 2 != lines.size()) fail("lines after the closing rule line");
    }
};

}  // namespace

std::string ruleLine() { return "'" + std::string(81, '#'); }

DecodedDataFile decodeDataFile(std::string_view text, int format) {
    DecodedDataFile out;
    if (format < 1 || format > 3) {
        out.problem = "format " + std::to_string(format) + " writes no data file";
        return out;
    }
    const Lines lines = splitLines(text);
    if (!lines.problem.empty()) {
        out.problem = lines.problem;
        return out;
    }
    Decoder{format, out}.run(lines.lines);
    return out;
}

}  // namespace orvantix::test
