// Convert, then decode: the picture comes back with its colours reduced, pixel
// for pixel, for pictures of every width and every height in all three formats.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "bitmap/pixel_reader.h"
#include "conversion/picture_conversion.h"
#include "pictures/picture_reader.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "tables/table_reader.h"

namespace orvantix {
namespace {

using test::Rgb;

// The colour the decoded bitmap must hold for an original pixel: its channels
// reduced to RGB565 and widened again by repeating their top bits.
Rgb reducedColour(const Rgb& pixel) {
    const ShownColour shown = shownColour(reduceToRgb565(pixel.blue, pixel.green, pixel.red));
    return Rgb{shown.red, shown.green, shown.blue};
}

// The stored pixels of a plain 24-bit bitmap, row fill skipped.
std::vector<Rgb> pixelsOf(const std::string& bitmap, int width, int height) {
    std::vector<Rgb> pixels;
    const std::size_t rowSize = static_cast<std::size_t>(width) * 3 + width % 4;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            const std::size_t at = 54 + row * rowSize + column * 3;
            pixels.push_back(Rgb{static_cast<std::uint8_t>(bitmap[at + 2]),
                                 static_cast<std::uint8_t>(bitmap[at + 1]),
                                 static_cast<std::uint8_t>(bitmap[at])});
        }
    }
    return pixels;
}

void expectRoundTrip(int width, int height, std::uint32_t seed, OutputFormat format) {
    // A small palette for some pictures, so that long runs occur in format 3.
    const std::size_t palette = seed % 3 == 0 ? 0 : seed % 3 == 1 ? 2 : 7;
    const std::vector<Rgb> original =
        test::randomPixels(seed, static_cast<std::size_t>(width) * height, palette);
    const std::string picture = test::buildBitmap24(width, height, original);
    const TableInMemory table =
        convertPicture(picture, format, "p.bmp", test::fixtureTime(), false);
    ASSERT_TRUE(table.verdict.accepted());
    const TableReading reading = readTable(table.text);
    ASSERT_TRUE(reading.whole()) << reading.problems.front().line << ": "
                                 << reading.problems.front().what;
    ASSERT_EQ(reading.byteCount, table.writing.result.bytesWritten);
    const std::string decoded = encodeBitmap(reading.width, reading.height, reading.words);
    ASSERT_EQ(decoded.size(), 54 + (static_cast<std::size_t>(width) * 3 + width % 4) * height);
    const std::vector<Rgb> shown = pixelsOf(decoded, width, height);
    for (std::size_t i = 0; i < original.size(); ++i)
        ASSERT_EQ(shown[i], reducedColour(original[i])) << "pixel " << i;
    // And the decoded picture converts to the very same table.
    EXPECT_EQ(convertPicture(decoded, format, "p.bmp", test::fixtureTime(), false).text,
              table.text);
}

TEST(ConvertThenDecode, GivesThePictureBackWithItsColoursReducedAtEverySize) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> anyWidth(1, 176);
    std::uniform_int_distribution<int> anyHeight(1, 132);
    std::uint32_t seed = 1;
    for (const OutputFormat format : allFormats) {
        SCOPED_TRACE("format " + std::to_string(menuEntryOf(format)));
        for (int width = 1; width <= 176; ++width) {
            const int height = anyHeight(random);
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            expectRoundTrip(width, height, seed++, format);
        }
        for (int height = 1; height <= 132; ++height) {
            const int width = anyWidth(random);
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            expectRoundTrip(width, height, seed++, format);
        }
        expectRoundTrip(176, 132, seed++, format);
    }
}

}  // namespace
}  // namespace orvantix
