#include "writers/program_memory.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/bitmap_builder.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

const LocalTime aMoment{2024, 3, 7, 9, 5, 2};

struct Written {
    std::string text;
    std::uint32_t byteCount = 0;
};

Written writeTable(OutputFormat format, int width, int height,
                   const std::vector<PixelWord>& words) {
    Written written;
    DataFileWriter writer;
    writer.openInMemory(
        written.text, "p.bmp", format,
        BitmapInfo{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, 54},
        [] { return aMoment; });
    for (const PixelWord word : words) writer.putPixel(word);
    written.byteCount = writer.close().bytesWritten;
    return written;
}

// The model applied to the text itself: every data line's numbers, two bytes
// for one ending in "%" and one for any other, the line rounded up to an even
// count; nothing for any other line.
std::uint32_t flashOfText(const std::string& text) {
    std::uint32_t total = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        at = end + 2;
        if (!line.starts_with("data ")) continue;
        std::uint32_t bytes = 0;
        for (std::size_t item = 5; item <= line.size();) {
            const std::size_t comma = std::min(line.find(", ", item), line.size());
            bytes += line[comma - 1] == '%' ? 2 : 1;
            item = comma + 2;
        }
        total += bytes + bytes % 2;
    }
    return total;
}

TEST(ProgramMemory, CountsTheNumbersAndFillsEachOddDataLineToAWord) {
    const struct {
        const char* name;
        OutputFormat format;
        std::uint32_t entries;
        std::uint32_t bytes;
    } cases[] = {
        {"the logo, words", OutputFormat::words, 2, 6},
        {"the logo, byte pairs", OutputFormat::bytePairs, 2, 6},
        {"the logo, two triples", OutputFormat::runTriples, 2, 8},
        {"one triple: 3 bytes and 1 to fill", OutputFormat::runTriples, 1, 6},
        {"three triples", OutputFormat::runTriples, 3, 12},
        {"eight triples, a line of 24", OutputFormat::runTriples, 8, 26},
        {"nine triples", OutputFormat::runTriples, 9, 30},
        {"ten triples", OutputFormat::runTriples, 10, 32},
        {"one colour at 176 x 132: 91 triples", OutputFormat::runTriples, 91, 276},
        {"every pixel its own triple at 176 x 132", OutputFormat::runTriples, 23232, 69698},
        {"the largest picture in words", OutputFormat::words, 23232, 46466},
        {"an odd pixel count in bytes", OutputFormat::bytePairs, 9, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(programMemoryBytes(c.format, c.entries), c.bytes);
        const std::uint32_t byteCount = 2 + c.entries * factsOf(c.format).bytesPerEntry;
        EXPECT_EQ(programMemoryOfByteCount(c.format, byteCount), c.bytes);
    }
}

// For tables the writer makes, of every size and format, the count from the
// byte count alone is what the model gives for the text line by line.
TEST(ProgramMemory, IsWhatTheTablesDataLinesTakeForEveryTableTheWriterMakes) {
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> widths(1, 176);
    std::uniform_int_distribution<int> heights(1, 132);
    for (int round = 0; round < 40; ++round) {
        const int width = round == 0 ? 176 : widths(random);
        const int height = round == 0 ? 132 : heights(random);
        const std::size_t n = static_cast<std::size_t>(width) * height;
        const std::vector<PixelWord> words = test::wordsOf(
            test::randomPixels(static_cast<std::uint32_t>(round), n, round % 3 == 0 ? 0 : 3));
        for (const OutputFormat format : allFormats) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", format " +
                         std::to_string(menuEntryOf(format)));
            const Written table = writeTable(format, width, height, words);
            EXPECT_EQ(programMemoryOfByteCount(format, table.byteCount), flashOfText(table.text));
        }
    }
}

}  // namespace
}  // namespace orvantix
