#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/picture_conversion.h"
#include "pictures/dither.h"
#include "pictures/picture_reader.h"
#include "support/bitmap_builder.h"
#include "support/picture_files.h"
#include "support/program_fixture.h"
#include "support/resample_reference.h"
#include "tables/table_reader.h"

namespace orvantix {
namespace {

using test::Rgb;

const PictureStages fitToDisplay{displayBox, false};
const PictureStages ditherOnly{std::nullopt, true};

std::string pngOfPicture(const test::RgbPicture& picture) {
    return test::pngOf(picture.width, picture.height, 3, picture.rgb);
}

// A 24-bit bitmap of the picture (bottom row first, as bitmaps store it).
std::string bitmapOfPicture(const test::RgbPicture& picture) {
    std::vector<Rgb> pixels;
    for (int y = picture.height - 1; y >= 0; --y)
        for (int x = 0; x < picture.width; ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * picture.width + x) * 3;
            pixels.push_back(Rgb{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]});
        }
    return test::buildBitmap24(picture.width, picture.height, pixels);
}

TableInMemory convert(const std::string& bytes, bool anyPicture, const PictureStages& stages,
                      OutputFormat format = OutputFormat::words) {
    return convertPicture(bytes, format, "p.png", test::fixtureTime(), anyPicture, "", stages);
}

// The table's words in the colours a display shows, top row first.
test::RgbPicture shownPictureOf(const std::string& table) {
    const TableReading reading = readTable(table);
    EXPECT_TRUE(reading.whole());
    test::RgbPicture shown{reading.width, reading.height, {}};
    for (int row = reading.height - 1; row >= 0; --row)
        for (int x = 0; x < reading.width; ++x) {
            const ShownColour c =
                shownColour(reading.words[static_cast<std::size_t>(row) * reading.width + x]);
            shown.rgb.insert(shown.rgb.end(), {c.red, c.green, c.blue});
        }
    return shown;
}

TEST(PictureStages, LeaveEveryTableOfAPictureThatFitsAsItIs) {
    const test::RgbPicture small = test::photoLikePicture(40, 30);
    const struct {
        const char* name;
        std::string bytes;
        bool anyPicture;
    } cases[] = {
        {"a bitmap", bitmapOfPicture(small), false},
        {"a bitmap, any picture", bitmapOfPicture(small), true},
        {"a PNG, any picture", pngOfPicture(small), true},
        {"the largest bitmap", bitmapOfPicture(test::photoLikePicture(176, 132)), false},
        {"a bitmap cut short", test::cutTo(bitmapOfPicture(small), 1000), false},
    };
    for (const auto& c : cases) {
        for (const OutputFormat format : allFormats) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(menuEntryOf(format)));
            const TableInMemory plain = convert(c.bytes, c.anyPicture, {}, format);
            const TableInMemory fitted = convert(c.bytes, c.anyPicture, fitToDisplay, format);
            ASSERT_TRUE(plain.verdict.accepted());
            EXPECT_TRUE(fitted.text == plain.text) << "the tables differ";
            EXPECT_EQ(fitted.writing.ranShort, plain.writing.ranShort);
        }
    }
}

TEST(PictureStages, FitALargerPictureToTheBoxWithItsAspect) {
    const struct {
        const char* name;
        std::string bytes;
        bool anyPicture;
        PictureBox box;
        std::string dataLine;  // "" when refused
    } cases[] = {
        {"a PNG of 1000 x 200", pngOfPicture(test::photoLikePicture(1000, 200)), true, displayBox,
         "data 176, 35"},
        {"a PNG of 640 x 480", pngOfPicture(test::photoLikePicture(640, 480)), true, displayBox,
         "data 176, 132"},
        {"a bitmap of 640 x 480 without any picture",
         bitmapOfPicture(test::photoLikePicture(640, 480)), false, displayBox, "data 176, 132"},
        {"the largest bitmap in a smaller box", bitmapOfPicture(test::photoLikePicture(176, 132)),
         false, PictureBox{64, 48}, "data 64, 48"},
        {"a PNG of 640 x 480 without any picture", pngOfPicture(test::photoLikePicture(640, 480)),
         false, displayBox, ""},
        {"a PNG of 16385 x 1", test::pngHeaderOnly(16385, 1), true, displayBox, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableInMemory table = convert(c.bytes, c.anyPicture, PictureStages{c.box, false});
        if (c.dataLine.empty()) {
            EXPECT_FALSE(table.verdict.accepted());
            EXPECT_TRUE(table.text.empty());
            continue;
        }
        ASSERT_TRUE(table.verdict.accepted()) << refusalText(table.verdict) << table.verdict.detail;
        EXPECT_NE(table.text.find("\r\n" + c.dataLine + "\r\n"), std::string::npos);
        EXPECT_TRUE(readTable(table.text).whole());
    }
}

// Only a bitmap refused for nothing but its size is fitted without
// --any-picture; others keep their refusals, though the decoder reads them.
TEST(PictureStages, KeepTheRefusalsOfPicturesTheyDoNotRead) {
    // 200 x 1 of 8 bits, palette black and white: the decoder reads it.
    const std::string eightBit = [] {
        std::string b = "BM";
        const auto put = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        put(62 + 200, 4), put(0, 4), put(62, 4), put(40, 4), put(200, 4), put(1, 4), put(1, 2);
        put(8, 2), put(0, 4), put(200, 4), put(0, 4), put(0, 4), put(2, 4), put(0, 4);
        put(0, 4), put(0x00FFFFFF, 4);
        for (int i = 0; i < 200; ++i) put(i % 2, 1);
        return b;
    }();
    ASSERT_TRUE(convert(eightBit, true, fitToDisplay).verdict.accepted());
    test::BitmapLayout laterHeader;
    laterHeader.width = 40;
    laterHeader.height = 30;
    laterHeader.infoHeaderSize = 124;
    const std::string laterHeaderBitmap = test::buildBitmap(laterHeader);
    ASSERT_TRUE(convert(laterHeaderBitmap, true, fitToDisplay).verdict.accepted());
    const struct {
        const char* name;
        std::string bytes;
        PictureStages stages;
        std::string refusal;
    } cases[] = {
        {"8 bits, 200 x 1, fitted", eightBit, fitToDisplay,
         "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"},
        {"a header of 124 bytes, fitted", laterHeaderBitmap, fitToDisplay,
         "Falsches Bildformat!!!!"},
        {"a PNG, fitted", test::pngOf(3, 2, 3, std::vector<std::uint8_t>(18, 9)), fitToDisplay,
         "Falsches Bildformat!!!!"},
        {"a PNG, dithered", test::pngOf(3, 2, 3, std::vector<std::uint8_t>(18, 9)), ditherOnly,
         "Falsches Bildformat!!!!"},
        {"a bitmap of 640 x 480, dithered", bitmapOfPicture(test::photoLikePicture(640, 480)),
         ditherOnly, "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalText(convert(c.bytes, false, c.stages).verdict), c.refusal);
    }
}

TEST(PictureStages, FitA640By480PictureWithin28DecibelsOfALanczosResample) {
    const test::RgbPicture photo = test::photoLikePicture(640, 480);
    const TableInMemory table = convert(pngOfPicture(photo), true, fitToDisplay);
    ASSERT_TRUE(table.verdict.accepted()) << table.verdict.detail;
    const test::RgbPicture shown = shownPictureOf(table.text);
    ASSERT_EQ(shown.width, 176);
    ASSERT_EQ(shown.height, 132);
    EXPECT_GE(test::psnr(test::lanczosResample(photo, 176, 132), shown), 28.0);
}

TEST(PictureStages, DitherThePicturesColoursTheSameWayEveryTime) {
    const test::RgbPicture photo = test::photoLikePicture(100, 80);
    ColourPicture colours{100, 80, {}};
    for (std::size_t i = 0; i < photo.rgb.size(); i += 3)
        colours.pixels.push_back(Colour{photo.rgb[i], photo.rgb[i + 1], photo.rgb[i + 2]});
    const std::vector<PixelWord> expected = ditheredWords(colours);
    for (const auto& [name, bytes, anyPicture] :
         std::vector<std::tuple<std::string, std::string, bool>>{
             {"a bitmap", bitmapOfPicture(photo), false},
             {"a PNG, any picture", pngOfPicture(photo), true}}) {
        SCOPED_TRACE(name);
        const TableInMemory first = convert(bytes, anyPicture, ditherOnly, OutputFormat::runTriples);
        ASSERT_TRUE(first.verdict.accepted()) << first.verdict.detail;
        EXPECT_EQ(readTable(first.text).words, expected);
        EXPECT_TRUE(convert(bytes, anyPicture, ditherOnly, OutputFormat::runTriples).text ==
                    first.text);
        EXPECT_FALSE(convert(bytes, anyPicture, {}, OutputFormat::runTriples).text == first.text);
    }
}

TEST(PictureStages, TellThePicturesDeclaredSize) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<PictureBox> size;
    } cases[] = {
        {"a PNG", test::pngHeaderOnly(640, 480), PictureBox{640, 480}},
        {"a JPEG", test::jpegDeclaring(60000, 60000), PictureBox{60000, 60000}},
        {"a bitmap", test::buildBitmap24(177, 2, {}), PictureBox{177, 2}},
        {"text", "hello", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.bytes, true, {}).verdict.declaredSize, c.size);
    }
}

}  // namespace
}  // namespace orvantix
