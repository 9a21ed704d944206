#include "tables/table_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

const LocalTime aMoment{2024, 3, 7, 9, 5, 2};

struct Written {
    std::string text;
    std::uint32_t bytesWritten = 0;
};

// A table as the converter writes it.
Written writeTable(int menuEntry, int width, int height, const std::vector<PixelWord>& words,
                   const std::string& source = "pic.bmp", const std::string& labelName = "") {
    DataFileWriter writer;
    writer.labelName = labelName;
    Written written;
    writer.openInMemory(
        written.text, source, *formatOfMenuEntry(menuEntry),
        BitmapInfo{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, 54},
        [] { return aMoment; });
    for (const PixelWord word : words) writer.putPixel(word);
    const DataFileResult result = writer.close();
    EXPECT_TRUE(result.complete());
    written.bytesWritten = result.bytesWritten;
    return written;
}

// Words drawn from a palette of the given size (0: any word), so that runs of
// every length turn up.
std::vector<PixelWord> randomWords(std::mt19937& random, std::size_t count, unsigned palette) {
    std::uniform_int_distribution<unsigned> anyWord(0, 65535);
    std::vector<PixelWord> colours;
    for (unsigned i = 0; i < palette; ++i)
        colours.push_back(static_cast<PixelWord>(anyWord(random)));
    std::vector<PixelWord> words;
    std::uniform_int_distribution<unsigned> pick(0, palette == 0 ? 0 : palette - 1);
    std::geometric_distribution<unsigned> runLength(0.02);
    while (words.size() < count) {
        const PixelWord word =
            palette == 0 ? static_cast<PixelWord>(anyWord(random)) : colours[pick(random)];
        const std::size_t run = palette == 0 ? 1 : 1 + runLength(random);
        words.insert(words.end(), std::min(run, count - words.size()), word);
    }
    return words;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string problemsOf(const TableReading& reading) {
    std::string all;
    for (const TableProblem& p : reading.problems)
        all += std::to_string(p.line) + ": " + p.what + "\n";
    return all;
}

void expectWhole(const Written& table, int format, int width, int height,
                 const std::vector<PixelWord>& words) {
    const TableReading reading = readTable(table.text);
    EXPECT_TRUE(reading.whole()) << problemsOf(reading);
    EXPECT_EQ(reading.format, formatOfMenuEntry(format));
    EXPECT_EQ(reading.width, width);
    EXPECT_EQ(reading.height, height);
    EXPECT_EQ(reading.byteCount, table.bytesWritten);
    EXPECT_EQ(reading.words, words);
}

TEST(TableReader, ReadsEveryTableTheWriterMakesBackToItsWordsAndByteCount) {
    std::mt19937 random(20240307);
    std::uniform_int_distribution<int> widths(1, 176);
    std::uniform_int_distribution<int> heights(1, 132);
    const std::vector<std::pair<int, int>> fixedSizes = {{1, 1},     {8, 1},   {9, 1},
                                                         {176, 132}, {1, 132}, {176, 1}};
    for (int round = 0; round < 60; ++round) {
        int width = round < 6 ? fixedSizes[round].first : widths(random);
        int height = round < 6 ? fixedSizes[round].second : heights(random);
        const unsigned palette = std::vector<unsigned>{0, 1, 2, 5}[round % 4];
        const std::vector<PixelWord> words =
            randomWords(random, static_cast<std::size_t>(width) * height, palette);
        for (int format = 1; format <= 3; ++format) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", palette " +
                         std::to_string(palette) + ", format " + std::to_string(format));
            expectWhole(writeTable(format, width, height, words), format, width, height, words);
        }
    }
}

// In format 3 the last triple is written with one pixel fewer taken than any
// other would be, which decides whether a label line stands before it when it
// opens a line alone.
TEST(TableReader, PlacesTheLabelBeforeALastTripleAsTheWriterDoes) {
    const auto runs = [](const std::vector<std::size_t>& lengths) {
        std::vector<PixelWord> words;
        PixelWord word = 1;
        for (const std::size_t n : lengths) words.insert(words.end(), n, word++);
        return words;
    };
    const struct {
        int width, height;
        std::vector<std::size_t> lengths;
        bool label;
    } cases[] = {
        // 1014 pixels in eight triples, then one alone: 1015 taken at the end.
        {35, 29, {256, 256, 256, 240, 1, 1, 1, 3, 1}, false},
        // 1015 pixels, then one: 1016 taken at the end.
        {8, 127, {256, 256, 256, 241, 1, 1, 1, 3, 1}, true},
    };
    for (const auto& c : cases) {
        const std::vector<PixelWord> words = runs(c.lengths);
        ASSERT_EQ(words.size(), static_cast<std::size_t>(c.width) * c.height);
        const Written table = writeTable(3, c.width, c.height, words);
        ASSERT_EQ(table.text.find("Longdatareadhelper") != std::string::npos, c.label);
        expectWhole(table, 3, c.width, c.height, words);
    }
}

TEST(TableReader, TakesTheSourceNameFromTheNameLine) {
    const Written table = writeTable(2, 1, 1, {7}, "My Pic.BMP");
    EXPECT_EQ(readTable(table.text).sourceName, "My Pic.BMP");
}

TEST(TableReader, ReadsNamedTablesBackWholeWithTheirName) {
    std::mt19937 random(20270101);
    for (const std::string name : {"logo", "L", "Logo_Small2", "abcdefghijklmnop"}) {
        for (int round = 0; round < 8; ++round) {
            const int width = round < 2 ? 176 : 1 + round * 20;
            const int height = round < 2 ? 132 : 1 + round * 15;
            const std::vector<PixelWord> words = randomWords(
                random, static_cast<std::size_t>(width) * height, round % 2 == 0 ? 0 : 3);
            for (int format = 1; format <= 3; ++format) {
                SCOPED_TRACE(name + ", " + std::to_string(width) + " x " + std::to_string(height) +
                             ", format " + std::to_string(format));
                const Written table = writeTable(format, width, height, words, "pic.bmp", name);
                expectWhole(table, format, width, height, words);
                const TableReading reading = readTable(table.text);
                EXPECT_EQ(reading.labelName, name);
                EXPECT_EQ(reading.sourceName, "pic.bmp");
            }
        }
    }
    EXPECT_EQ(readTable(writeTable(1, 1, 1, {7}).text).labelName, "");
}

// ---- Damaged tables -------------------------------------------------------

// A 3 x 3 picture in format 1: header lines 1 to 5, data lines 6 and 7,
// trailer lines 8 and 9.
std::vector<std::string> smallTable(int format = 1) {
    return splitLines(writeTable(format, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).text);
}

// 176 x 100 in format 2 with a new word every pixel: label lines before the
// data lines of pixels 3065, 6129, ...; the first stands at line 389.
std::vector<std::string> longTable() {
    std::vector<PixelWord> words;
    for (int i = 0; i < 17600; ++i) words.push_back(static_cast<PixelWord>(i * 7));
    return splitLines(writeTable(2, 176, 100, words).text);
}

struct Damage {
    const char* name;
    std::vector<std::string> lines;
    std::size_t line;
    const char* what;
};

std::vector<std::string> edited(std::vector<std::string> lines, std::size_t lineNumber,
                                const std::string& text) {
    lines[lineNumber - 1] = text;
    return lines;
}
std::vector<std::string> removed(std::vector<std::string> lines, std::size_t lineNumber) {
    lines.erase(lines.begin() + static_cast<long>(lineNumber) - 1);
    return lines;
}
std::vector<std::string> inserted(std::vector<std::string> lines, std::size_t lineNumber,
                                  const std::string& text) {
    lines.insert(lines.begin() + static_cast<long>(lineNumber) - 1, text);
    return lines;
}
std::vector<std::string> moved(std::vector<std::string> lines, std::size_t from, std::size_t to) {
    const std::string line = lines[from - 1];
    lines.erase(lines.begin() + static_cast<long>(from) - 1);
    lines.insert(lines.begin() + static_cast<long>(to) - 1, line);
    return lines;
}

TEST(TableReader, ReportsEachKindOfDamageAtItsLine) {
    const std::vector<std::string> t = smallTable();
    const std::vector<std::string> runs = smallTable(3);  // lines 1-6 header, 7-8 data
    const std::vector<std::string> bytes = smallTable(2);
    const std::vector<std::string> big = longTable();
    const std::string label1 = big[388];
    const std::string nul(1, '\0');
    const Damage cases[] = {
        {"rule line changed", edited(t, 1, "'####"), 1, "not the rule line"},
        {"rule line gone", removed(t, 1), 1, "the rule line is missing above this line"},
        {"name line changed", edited(t, 2, "bildname: pic.bmp"), 2, "the name line does not read"},
        {"resolution differs", edited(t, 3, "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: 3x4"),
         5, "the dimensions 3 x 3 differ from the resolution line's 3 x 4"},
        {"resolution without size",
         edited(t, 3, "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: "), 3,
         "does not end in <width>x<height>"},
        {"empty line gone", removed(t, 4), 4, "the empty line is missing above this line"},
        {"layout line in format 1", inserted(t, 4, "'Datenformat: HighByte, LowByte, Run Count"), 4,
         "the run-length layout line in a table of format 1"},
        {"layout line gone from format 3", removed(runs, 4), 4,
         "the run-length layout line ('Datenformat:) is missing above this line"},
        {"size out of range", edited(t, 5, "data 177, 3"), 5,
         "the size 177 x 3 is outside 1 x 1 to 176 x 132"},
        {"no dimensions", edited(t, 5, "data 3"), 5, "not the dimensions line"},
        {"nine entries", edited(t, 6, t[5] + ", 1%"), 6, "9 entries; a data line holds at most 8"},
        {"a short line before the last", edited(t, 6, "data 1%, 2%, 3%, 4%, 5%, 6%, 7%"), 6,
         "7 entries on a data line that is not the last"},
        {"one entry on a line before the last", edited(t, 6, "data 1%"), 6,
         "1 entry on a data line that is not the last; every other line holds 8"},
        {"two entries on a line before the last", edited(t, 6, "data 1%, 2%"), 6,
         "2 entries on a data line that is not the last"},
        {"a pixel missing", edited(t, 6, "data 1%, 2%, 3%, 4%, 5%, 6%, 7%"), 8,
         "the data lines hold 8 pixels of the 9"},
        {"a pixel too many", edited(t, 7, "data 9%, 10%"), 7, "pixels beyond the 9 of 3 x 3"},
        {"the last data line gone", removed(t, 7), 7, "the data lines hold 8 pixels of the 9"},
        {"a word without %", edited(t, 7, "data 9"), 7, "'9' lacks the % of a 16-bit word"},
        {"a word out of range", edited(t, 7, "data 65536%"), 7, "'65536%' is above 65535"},
        {"a leading zero", edited(t, 7, "data 09%"), 7, "'09%' has a leading zero"},
        {"a blank too many", edited(t, 7, "data  9%"), 7, "' 9%' is not a number"},
        {"a byte out of range", edited(bytes, 7, "data 0, 256"), 7, "'256' is above 255"},
        {"half a pair", edited(bytes, 7, "data 0"), 7, "1 number does not make whole pairs"},
        {"half a triple", edited(runs, 8, "data 0, 9, 0, 0"), 8,
         "4 numbers do not make whole triples"},
        {"a run count out of range", edited(runs, 8, "data 0, 9, 256"), 8, "'256' is above 255"},
        {"a run split in two", edited(runs, 8, "data 0, 8, 0, 0, 9, 0"), 8,
         "a triple of the same word as the one before"},
        {"an empty line among the data lines", edited(runs, 8, ""), 8,
         "neither a data line nor a label line"},
        {"run counts adding up to too many", edited(runs, 8, "data 0, 9, 1"), 8,
         "pixels beyond the 9 of 3 x 3"},
        {"run counts adding up to too few",
         edited(runs, 7, "data 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0"), 9,
         "the data lines hold 5 pixels of the 9"},
        {"a stray line", inserted(t, 7, "print 1"), 7, "neither a data line nor a label line"},
        {"end marker gone", removed(t, 8), 8,
         "'End of Bitmap' is missing above the closing rule line"},
        {"closing rule changed", edited(t, 9, "'#"), 9, "not the closing rule line"},
        {"text after the end", inserted(t, 10, "x"), 10, "text after the closing rule line"},
        {"an empty line after the end", inserted(t, 10, ""), 10,
         "text after the closing rule line"},
        {"label line gone", removed(big, 389), 389,
         "a label line is missing above this data line (one comes every 3064 pixels)"},
        {"label line one line down", moved(big, 389, 390), 389,
         "a label line is missing above this data line"},
        {"label line one line down, the extra", moved(big, 389, 390), 390,
         "a label line where the converter writes none"},
        {"label line above the first data line", inserted(t, 6, label1), 6,
         "a label line above the first data line"},
        {"two label lines", inserted(big, 389, label1), 390, "a second label line in a row"},
        {"label number wrong",
         edited(big, 389,
                "03072024090502"
                "2:" +
                    nul + nul + nul + nul + "           'Longdatareadhelper"),
         389, "label number 2 where 1 belongs"},
        {"label stamp differs",
         edited(big, 773,
                "03072024090503"
                "2:" +
                    nul + nul + nul + nul + "           'Longdatareadhelper"),
         773, "the label stamp 03072024090503 differs from the first, 03072024090502"},
        {"label padded with blanks",
         edited(big, 389,
                "03072024090502"
                "1:    "
                "           'Longdatareadhelper"),
         389, "the label field is not filled up with NUL bytes"},
        {"label without stamp",
         edited(big, 389, "label1:" + std::string(13, '\0') + "           'Longdatareadhelper"),
         389, "the label is not a 14-digit stamp, a number and ':'"},
        {"label comment moved", edited(big, 389, label1.substr(0, 20) + " 'Longdatareadhelper"),
         389, "the label line is not a 20-character label field and the comment"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(joinLines(c.lines));
        EXPECT_FALSE(reading.whole());
        bool found = false;
        for (const TableProblem& p : reading.problems)
            found = found || (p.line == c.line && p.what.find(c.what) != std::string::npos);
        EXPECT_TRUE(found) << "expected at line " << c.line << ": " << c.what << "\ngot:\n"
                           << problemsOf(reading);
    }
}

// 176 x 100 in format 2 as longTable, named "logo": its first label line,
// "logo_1:" and blanks, stands at line 389.
std::vector<std::string> longNamedTable() {
    std::vector<PixelWord> words;
    for (int i = 0; i < 17600; ++i) words.push_back(static_cast<PixelWord>(i * 7));
    return splitLines(writeTable(2, 176, 100, words, "pic.bmp", "logo").text);
}

TEST(TableReader, ReportsWhatANamedTableHoldsThatTheConverterNeverWrites) {
    const std::vector<std::string> t = longNamedTable();
    const std::string comment = "           'Longdatareadhelper";
    ASSERT_EQ(t[388], "logo_1:" + std::string(13, ' ') + comment);
    const Damage cases[] = {
        {"label padded with NUL bytes", edited(t, 389, "logo_1:" + std::string(13, '\0') + comment),
         389, "the label field is not filled up with blanks"},
        {"label of another name", edited(t, 389, "icon_1:" + std::string(13, ' ') + comment), 389,
         "the label is not logo_, a number and ':'"},
        {"label of the stamp", edited(t, 389, "030720240905021:" + std::string(4, '\0') + comment),
         389, "the label is not logo_, a number and ':'"},
        {"label number wrong", edited(t, 773, "logo_3:" + std::string(13, ' ') + comment), 773,
         "label number 3 where 2 belongs"},
        {"label without its number", edited(t, 389, "logo_:" + std::string(14, ' ') + comment), 389,
         "the label is not logo_, a number and ':'"},
        {"name line without its blanks", edited(t, 2, "logo: 'originalname: pic.bmp"), 2,
         "the name line does not read \"logo:         'originalname: <picture>\""},
        {"a name too long for its labels",
         edited(t, 2, "abcdefghijklmnopq:          'originalname: pic.bmp"), 2,
         "the name 'abcdefghijklmnopq' is 17 characters long"},
        {"a name like a label", edited(t, 2, "logo_2:       'originalname: pic.bmp"), 2,
         "the name 'logo_2' ends in _ and a number"},
        {"a name of no letter first", edited(t, 2, "1logo:        'originalname: pic.bmp"), 2,
         "not the name line"},
        {"BILDNAME as a name", edited(t, 2, "BILDNAME:     'originalname: pic.bmp"), 2,
         "the name 'BILDNAME' is the head label of every table without a name"},
        {"bildname with named labels", edited(t, 2, "bildname:     'originalname: pic.bmp"), 389,
         "the label is not a 14-digit stamp, a number and ':'"},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(joinLines(c.lines));
        EXPECT_FALSE(reading.whole());
        bool found = false;
        for (const TableProblem& p : reading.problems)
            found = found || (p.line == c.line && p.what.find(c.what) != std::string::npos);
        EXPECT_TRUE(found) << "expected at line " << c.line << ": " << c.what << "\ngot:\n"
                           << problemsOf(reading);
    }
}

TEST(TableReader, ADamagedHeaderLineLeavesTheRestOfTheTableReadAsUsual) {
    const TableReading reading = readTable(joinLines(edited(smallTable(), 2, "bildname: x")));
    ASSERT_EQ(reading.problemCount, 1u) << problemsOf(reading);
    EXPECT_EQ(reading.words, (std::vector<PixelWord>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TableReader, RecognisesTheFormatFromTheEntriesWhenTheResolutionLineIsGone) {
    for (int format = 1; format <= 3; ++format) {
        SCOPED_TRACE(format);
        const TableReading reading = readTable(joinLines(removed(smallTable(format), 3)));
        EXPECT_EQ(reading.format, formatOfMenuEntry(format)) << problemsOf(reading);
        EXPECT_EQ(reading.problemCount, 1u) << problemsOf(reading);
        EXPECT_EQ(reading.words, (std::vector<PixelWord>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

TEST(TableReader, ATableCutShortAtAnyByteIsNeverWhole) {
    for (int format = 1; format <= 3; ++format) {
        const std::string text = writeTable(format, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}).text;
        for (std::size_t length = 0; length < text.size(); ++length) {
            SCOPED_TRACE("format " + std::to_string(format) + ", first " + std::to_string(length) +
                         " bytes");
            const TableReading reading = readTable(text.substr(0, length));
            ASSERT_FALSE(reading.whole());
            ASSERT_FALSE(reading.problems.empty());
        }
    }
}

TEST(TableReader, ATableCutAfterAnyLineSaysWhereItEnds) {
    const std::vector<std::string> t = smallTable();
    for (std::size_t kept = 1; kept < t.size(); ++kept) {
        SCOPED_TRACE(std::to_string(kept) + " lines kept");
        const std::vector<std::string> head(t.begin(), t.begin() + static_cast<long>(kept));
        const TableReading reading = readTable(joinLines(head));
        bool endReported = false;
        for (const TableProblem& p : reading.problems)
            endReported =
                endReported || (p.line == kept + 1 && p.what.starts_with("the table ends before"));
        EXPECT_TRUE(endReported) << problemsOf(reading);
    }
}

TEST(TableReader, ReportsOtherLineEndsOnceWithTheirCount) {
    const Written table = writeTable(1, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    const struct {
        const char* name;
        std::string text;
        std::vector<TableProblem> problems;
    } cases[] = {
        {"LF throughout",
         [&] {
             std::string text;
             for (const std::string& line : splitLines(table.text)) text += line + "\n";
             return text;
         }(),
         {{1, "LF line end, not CR LF (and 8 more lines after it)"}}},
        {"one lone CR",
         [&] {
             std::string text = table.text;
             text.erase(text.find("\r\n") + 1, 1);
             return text;
         }(),
         {{1, "lone CR line end, not CR LF"}}},
        {"two LF line ends",
         [&] {
             std::string text = table.text;
             for (int i = 0; i < 2; ++i) text.erase(text.find("\r\n"), 1);
             return text;
         }(),
         {{1, "LF line end, not CR LF (and 1 more line after it)"}}},
        {"no line end at the end",
         table.text.substr(0, table.text.size() - 2),
         {{9, "the last line has no line end (CR LF)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(c.text);
        EXPECT_EQ(reading.problems, c.problems) << problemsOf(reading);
        EXPECT_EQ(reading.problemCount, c.problems.size());
    }
}

// Every line end the cursor can meet, in every mix: the lines, and so the
// words, are those of the table; only the count of other ends differs.
TEST(TableReader, ReadsTheSameLinesWhateverTheirEndsAre) {
    const Written table = writeTable(3, 3, 3, {1, 1, 3, 4, 4, 4, 7, 8, 9});
    const std::vector<std::string> lines = splitLines(table.text);
    const auto joined = [&](const std::vector<std::string>& ends) {
        std::string text;
        for (std::size_t i = 0; i < lines.size(); ++i) text += lines[i] + ends[i % ends.size()];
        return text;
    };
    const struct {
        const char* name;
        std::vector<std::string> ends;
        const char* problem;
    } cases[] = {
        {"lone CR throughout", {"\r"}, "lone CR line end, not CR LF (and 8 more lines after it)"},
        {"CR, then LF, by turns",
         {"\r", "\n"},
         "lone CR line end, not CR LF (and 8 more lines after it)"},
        {"LF, then CR LF, by turns",
         {"\n", "\r\n"},
         "LF line end, not CR LF (and 4 more lines after it)"},
        {"CR LF, CR, CR LF, LF",
         {"\r\n", "\r", "\r\n", "\n"},
         "lone CR line end, not CR LF (and 3 more lines after it)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(joined(c.ends));
        ASSERT_EQ(reading.problemCount, 1u) << problemsOf(reading);
        EXPECT_EQ(reading.problems[0].what, c.problem);
        EXPECT_EQ(reading.words, (std::vector<PixelWord>{1, 1, 3, 4, 4, 4, 7, 8, 9}));
        EXPECT_EQ(reading.byteCount, table.bytesWritten);
    }
}

// A report quotes an entry of a size no table holds by its first 40
// characters, whole characters only, and "...".
TEST(TableReader, AnEntryLongerThanAnyIsQuotedCutShort) {
    const std::vector<std::string> t = smallTable();
    const std::string e = "\xc3\xa9";
    std::string fortyE;
    for (int i = 0; i < 40; ++i) fortyE += e;
    const struct {
        std::string entry;
        std::string what;
    } cases[] = {
        {std::string(1 << 19, '9') + "%", "'" + std::string(40, '9') + "...' is above 65535"},
        {std::string(39, '9') + "%", "'" + std::string(39, '9') + "%' is above 65535"},
        {std::string(40, '9') + "%", "'" + std::string(40, '9') + "...' is above 65535"},
        {fortyE + e + "%", "'" + fortyE + "...' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what.substr(0, 50));
        const TableReading reading = readTable(joinLines(edited(t, 7, "data " + c.entry)));
        ASSERT_FALSE(reading.problems.empty());
        EXPECT_EQ(reading.problems.front().line, 7u);
        EXPECT_EQ(reading.problems.front().what, c.what);
    }
}

TEST(TableReader, SaysOnceThatATextIsNoTableAtAll) {
    const struct {
        const char* name;
        std::string text;
        const char* what;
    } cases[] = {
        {"empty", "", "the file is empty"},
        {"a bitmap", std::string("BM\x36\0\0\0\0\0\0\0\x36\0\0\0(\0\0\0", 18), "not a table"},
        {"a program", "Config Lcdpin = Pin\r\nCls\r\n", "not a table"},
        {"too large", std::string(largestTableText + 1, 'x'), "more than any table holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(c.text);
        ASSERT_EQ(reading.problemCount, 1u) << problemsOf(reading);
        EXPECT_EQ(reading.problems[0].line, 1u);
        EXPECT_NE(reading.problems[0].what.find(c.what), std::string::npos)
            << reading.problems[0].what;
    }
}

TEST(TableReader, ListsTheFirstHundredProblemsAndCountsTheRest) {
    std::vector<std::string> lines = longTable();
    for (std::size_t i = 10; i < 260; ++i) lines[i] = "data 1%";
    const TableReading reading = readTable(joinLines(lines));
    EXPECT_EQ(reading.problems.size(), listedProblemLimit);
    EXPECT_GT(reading.problemCount, 250u);
    for (std::size_t i = 1; i < reading.problems.size(); ++i)
        EXPECT_LE(reading.problems[i - 1].line, reading.problems[i].line);
}

// The report's last lines count in words: "1 problem", "2 problems", "1 more
// problem not listed"; n data lines with a faulty first number each make
// exactly n problems.
TEST(TableReader, TheReportCountsItsProblemsInWords) {
    const struct {
        std::size_t faultyLines;
        std::string unlisted;
        std::string verdict;
    } cases[] = {
        {1, "", "t.txt: 1 problem\n"},
        {2, "", "t.txt: 2 problems\n"},
        {100, "", "t.txt: 100 problems\n"},
        {101, "t.txt: 1 more problem not listed\n", "t.txt: 101 problems\n"},
        {102, "t.txt: 2 more problems not listed\n", "t.txt: 102 problems\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.faultyLines);
        std::vector<std::string> lines = longTable();
        for (std::size_t i = 0; i < c.faultyLines; ++i) lines[6 + i].replace(5, 1, "x");
        const TableReading reading = readTable(joinLines(lines));
        ASSERT_EQ(reading.problemCount, c.faultyLines) << problemsOf(reading);
        const std::string report = tableProblemLines(reading, "t.txt");
        EXPECT_TRUE(report.starts_with("t.txt:7: 'x"));
        const std::size_t last = report.rfind('\n', report.size() - 2);
        EXPECT_EQ(c.unlisted.empty() ? "" : report.substr(last + 1), c.unlisted);
        EXPECT_EQ(tableVerdictLine(reading, "t.txt"), c.verdict);
    }
    EXPECT_EQ(tableProblemLines(readTable(joinLines(longTable())), "t.txt"), "");
}

// What the writer turns into "?" in the name line is a problem there: the C0
// controls, DEL and the C1 controls as UTF-8; the characters around them, and
// bytes that are no UTF-8, are not.
TEST(TableReader, ReportsAControlCharacterInThePicturesNameAndNothingElse) {
    const struct {
        std::string name;
        bool control;
    } cases[] = {
        {std::string("a\0b", 3), true},
        {"a\x1f", true},
        {"a\x7f", true},
        {"\xc2\x80", true},
        {"x\xc2\x9f", true},
        {"a b", false},
        {"a~", false},
        {"\xc2\xa0", false},
        {"\xc2\x7e", false},
        {"\xc3\x80", false},
        {"\x9b", false},
        {"\xc2", false},
        {"\xe2\x80\xae", false},
    };
    const std::vector<std::string> t = smallTable();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        const TableReading reading =
            readTable(joinLines(edited(t, 2, "bildname:     'originalname: " + c.name)));
        EXPECT_EQ(reading.problemCount, c.control ? 1u : 0u) << problemsOf(reading);
        if (c.control && !reading.problems.empty()) {
            EXPECT_EQ(reading.problems[0],
                      (TableProblem{2,
                                    "the picture's name holds a control character, which the "
                                    "converter writes as '?'"}));
        }
        EXPECT_EQ(reading.sourceName, c.name);
    }
}

// A broken table's count is that of the entries it holds that are whole:
// 2 for the dimensions and the format's bytes for each good entry, none for a
// faulty one.
TEST(TableReader, CountsTheBytesOfTheGoodEntriesOfABrokenTable) {
    const std::vector<std::string> words = smallTable(1);  // 9 pixels: 20 bytes
    const std::vector<std::string> runs = smallTable(3);   // 9 triples: 29 bytes
    const struct {
        const char* name;
        std::vector<std::string> lines;
        std::uint32_t byteCount;
    } cases[] = {
        {"whole", words, 20},
        {"one faulty word", edited(words, 6, "data 1%, x%, 3%, 4%, 5%, 6%, 7%, 8%"), 18},
        {"two faulty words on a line", edited(words, 6, "data 1%, x%, 3%, 4%, 5%, y, 7%, 8%"), 16},
        {"an entry too many", edited(words, 7, "data 9%, 10%"), 22},
        {"the last data line gone", removed(words, 7), 18},
        {"a faulty run count", edited(runs, 7, runs[6].substr(0, runs[6].size() - 1) + "256"), 26},
        {"no data line", removed(removed(words, 7), 6), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableReading reading = readTable(joinLines(c.lines));
        EXPECT_EQ(reading.byteCount, c.byteCount) << problemsOf(reading);
    }
}

}  // namespace
}  // namespace orvantix
