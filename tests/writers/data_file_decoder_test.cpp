// The decoder that the round-trip tests rely on must notice a file that is out
// of shape; otherwise those tests could pass on broken output.

#include "support/data_file_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/real_system.h"
#include "support/temp_directory.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

std::string writeTable(OutputFormat format, int width, int height, PixelWord first) {
    const test::TemporaryDirectory dir;
    DataFileWriter writer;
    writer.open(
        test::realSystem(), "p.bmp", format,
        BitmapInfo{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, 54},
        [] { return LocalTime{2024, 1, 2, 3, 4, 5}; });
    for (int i = 0; i < width * height; ++i) writer.putPixel(static_cast<PixelWord>(first + i / 3));
    writer.close();
    return test::readFile("p.bmp" + std::string(destinationEnding(format)));
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(DataFileDecoder, ReadsAWellFormedFile) {
    const test::DecodedDataFile decoded =
        test::decodeDataFile(writeTable(OutputFormat::runTriples, 100, 40, 9), 3);
    ASSERT_TRUE(decoded.ok()) << decoded.problem;
    EXPECT_EQ(decoded.width, 100u);
    EXPECT_EQ(decoded.height, 40u);
    EXPECT_EQ(decoded.words.size(), 4000u);
    EXPECT_EQ(decoded.triples.front(), (test::RunTriple{0, 9, 2}));
    ASSERT_FALSE(decoded.labels.empty());
    EXPECT_EQ(decoded.labels.front().stamp, "01022024030405");
    EXPECT_EQ(decoded.headerLines.at(3), "'Datenformat: HighByte, LowByte, Run Count");
}

TEST(DataFileDecoder, NoticesFilesOutOfShape) {
    const std::string words =
        writeTable(OutputFormat::words, 4, 3, 1);  // data lines of 8 and 4 entries
    const std::string labelled = writeTable(OutputFormat::words, 176, 20, 1);
    const std::string label1 = std::string("01022024030405") + "1:" + std::string(4, '\0');
    const struct {
        const char* name;
        std::string text;
        int format;
    } cases[] = {
        {"a bare LF", replaced(words, "data 4, 3\r\n", "data 4, 3\n"), 1},
        {"no line end at the end", words.substr(0, words.size() - 2), 1},
        {"an entry without %", replaced(words, "1%, ", "1, "), 1},
        {"a leading zero", replaced(words, "data 1%", "data 01%"), 1},
        {"a short line before a full one", replaced(words, "data 1%, 1%, ", "data 1%\r\ndata 1%, "),
         1},
        {"nine entries on a line", replaced(words, "1%, 2%", "1%, 1%, 2%"), 1},
        {"blanks instead of NULs in a label",
         replaced(labelled, label1,
                  "01022024030405"
                  "1:    "),
         1},
        {"labels out of order",
         replaced(labelled, label1,
                  "01022024030405"
                  "2:" +
                      std::string(4, '\0')),
         1},
        {"the wrong format", words, 2},
        {"no end marker", replaced(words, "'End of Bitmap", "'End"), 1},
        {"no closing rule", words.substr(0, words.size() - 84) + "'\r\n", 1},
        {"something after the rule", words + "\r\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(test::decodeDataFile(c.text, c.format).ok());
    }
    EXPECT_TRUE(test::decodeDataFile(labelled, 1).ok());
}

// Any text at all gives a verdict and nothing worse; what still reads as a
// data file is consistent, and no cut-off file reads as whole.
TEST(DataFileDecoder, SurvivesDamagedText) {
    const std::string good = writeTable(OutputFormat::bytePairs, 50, 70, 300);
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> where(0, good.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = good;
        for (int k = 0; k < 1 + round % 4; ++k)
            damaged[where(random)] = static_cast<char>(byte(random));
        const test::DecodedDataFile decoded = test::decodeDataFile(damaged, 2);
        if (decoded.ok()) {
            std::size_t entries = 0;
            for (const std::size_t n : decoded.entriesPerLine) entries += n;
            EXPECT_EQ(decoded.words.size(), entries);
        }
        EXPECT_FALSE(test::decodeDataFile(good.substr(0, where(random)), 2).ok());
    }
}

}  // namespace
}  // namespace orvantix
