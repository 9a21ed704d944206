#include "conversion/picture_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/pixel_reader.h"
#include "platform/core/console_codes.h"
#include "support/bitmap_builder.h"
#include "support/picture_files.h"
#include "support/program_fixture.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::Rgb;

// The table the interactive program writes for the picture, chosen as the
// only file of a directory, in format.
struct Interactive {
    std::string text;
    bool shownRanShort = false;
};
Interactive convertInteractively(const std::string& bytes, OutputFormat format) {
    const int entry = menuEntryOf(format);
    const test::TemporaryDirectory dir;
    EXPECT_TRUE(test::writeFile("p.bmp", bytes));
    test::ProgramFixture f;
    f.recordFrames();
    f.type(
        {keys::down, keys::down, keys::enter, static_cast<KeyCode>('0' + entry)});  // past . and ..
    EXPECT_EQ(f.runProgram(), 0);
    return Interactive{test::readFile("p.bmp" + std::string(destinationEnding(format))),
                       f.firstFrameWith(20, "The picture data ended early") != nullptr};
}

TEST(PictureConversion, WritesTheBytesOfTheInteractiveConversion) {
    const std::string large = test::buildBitmap24(176, 132, test::randomPixels(3, 176 * 132, 4));
    const struct {
        const char* name;
        std::string bytes;
        bool ranShort;
    } cases[] = {
        {"2 x 1", test::logoBitmap(), false},
        {"9 x 5 noise", test::buildBitmap24(9, 5, test::randomPixels(1, 45)), false},
        {"176 x 132 of 4 colours", large, false},
        {"cut inside its pixels",
         test::cutTo(test::buildBitmap24(7, 3, test::randomPixels(2, 21)), 80), true},
    };
    for (const auto& c : cases) {
        for (const OutputFormat format : allFormats) {
            SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(menuEntryOf(format)));
            const Interactive expected = convertInteractively(c.bytes, format);
            ASSERT_FALSE(expected.text.empty());
            EXPECT_EQ(expected.shownRanShort, c.ranShort);
            for (const bool anyPicture : {false, true}) {
                const TableInMemory table =
                    convertPicture(c.bytes, format, "p.bmp", test::fixtureTime(), anyPicture);
                ASSERT_TRUE(table.verdict.accepted()) << refusalText(table.verdict);
                EXPECT_TRUE(table.writing.result.complete());
                EXPECT_EQ(table.writing.ranShort, c.ranShort);
                EXPECT_TRUE(table.text == expected.text) << "the tables differ";
            }
        }
    }
}

TEST(PictureConversion, RefusesWithTheInteractiveTextsAndReadsOtherFormatsOnlyWhenAsked) {
    test::BitmapLayout eightBit;
    eightBit.width = 4;
    eightBit.height = 2;
    eightBit.bitCount = 8;
    test::BitmapLayout rle = eightBit;
    rle.compression = 1;
    test::BitmapLayout rleTopDown = rle;
    rleTopDown.height = -2;
    const std::string png = test::pngOf(3, 2, 3, std::vector<std::uint8_t>(18, 200));
    const std::string widePng = test::pngOf(177, 1, 3, std::vector<std::uint8_t>(177 * 3, 9));
    const std::string eightBitFile = [] {
        // A real 8-bit bitmap: 2 x 1, palette red and blue, pixels 1 then 0.
        std::string b = "BM";
        const auto put = [&](std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
        };
        put(62 + 4, 4), put(0, 4), put(62, 4), put(40, 4), put(2, 4), put(1, 4), put(1, 2);
        put(8, 2), put(0, 4), put(4, 4), put(0, 4), put(0, 4), put(2, 4), put(0, 4);
        put(0x00FF0000, 4);  // index 0: red (stored blue, green, red, 0)
        put(0x000000FF, 4);  // index 1: blue
        put(0x00000001, 4);  // pixels 1, 0 and the row's fill
        return b;
    }();
    const struct {
        const char* name;
        std::string bytes;
        bool anyPicture;
        std::string refusal;  // "" when accepted
        std::vector<PixelWord> words;
    } cases[] = {
        {"8 bits",
         test::buildBitmap(eightBit),
         false,
         "8Bit Bitmap - you can only use 24Bit Bitmaps",
         {}},
        {"too wide",
         test::buildBitmap24(177, 1, {}),
         false,
         "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!",
         {}},
        {"a PNG", png, false, "Falsches Bildformat!!!!", {}},
        {"empty", "", false, "Falsches Bildformat!!!!", {}},
        {"a PNG, any picture", png, true, "",
         std::vector<PixelWord>(6, reduceToRgb565(200, 200, 200))},
        {"a real 8-bit bitmap, any picture", eightBitFile, true, "", {31, 63488}},
        {"compressed 8 bits, any picture",
         test::buildBitmap(rle),
         true,
         "8Bit Bitmap - you can only use 24Bit Bitmaps",
         {}},
        {"compressed 8 bits top row first, any picture",
         test::buildBitmap(rleTopDown),
         true,
         "8Bit Bitmap - you can only use 24Bit Bitmaps",
         {}},
        {"a PNG 16385 x 1, any picture",
         test::pngHeaderOnly(16385, 1),
         true,
         "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!",
         {}},
        {"a JPEG 60000 x 60000, any picture",
         test::jpegDeclaring(60000, 60000),
         true,
         "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!",
         {}},
        {"a PNG too wide, any picture",
         widePng,
         true,
         "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!",
         {}},
        {"text, any picture", "hello", true, "Falsches Bildformat!!!!", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TableInMemory table = convertPicture(c.bytes, OutputFormat::words, "p.png",
                                                   test::fixtureTime(), c.anyPicture);
        EXPECT_EQ(refusalText(table.verdict), c.refusal);
        if (!c.refusal.empty()) {
            EXPECT_TRUE(table.text.empty());
            if (c.anyPicture && table.verdict.refusal != Refusal::size) {
                EXPECT_FALSE(table.verdict.detail.empty());
            }
            continue;
        }
        std::string entries;
        for (const PixelWord w : c.words)
            entries += (entries.empty() ? "" : ", ") + std::to_string(w) + "%";
        EXPECT_NE(table.text.find("\r\ndata " + entries + "\r\n"), std::string::npos) << table.text;
        EXPECT_EQ(table.writing.result.bytesWritten, 2 + 2 * c.words.size());
    }
}

// The progress is told once after each pixel, in order; the sinks and the
// sources all give one table: a file and memory alike, a bitmap read pixel by
// pixel and the same words decoded beforehand alike.
TEST(ConversionPipeline, TellsEveryPixelAndWritesOneTableFromEverySourceToEverySink) {
    const struct {
        int width;
        int height;
    } sizes[] = {{1, 1}, {3, 2}, {176, 132}};
    for (const auto& size : sizes) {
        const std::string bytes = test::buildBitmap24(
            size.width, size.height,
            test::randomPixels(5, static_cast<std::size_t>(size.width * size.height), 3));
        for (const OutputFormat format : allFormats) {
            SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height) +
                         ", format " + std::to_string(menuEntryOf(format)));
            const test::TemporaryDirectory dir;
            const TableRequest request{format, "q.bmp", test::fixtureTime};

            ByteReader reader;
            reader.openBytes(bytes);
            PictureVerdict verdict = checkBitmap(reader);
            ASSERT_TRUE(verdict.accepted());
            PictureSource fromBitmap(verdict.picture);
            std::vector<std::uint32_t> told;
            const TableWriting toFile =
                writeTable(fromBitmap, tableFile(test::realSystem(), "table.txt"), request,
                           [&told](std::uint32_t written) { told.push_back(written); });
            ASSERT_TRUE(toFile.result.complete());
            ASSERT_EQ(told.size(), static_cast<std::size_t>(size.width * size.height));
            for (std::size_t i = 0; i < told.size(); ++i) ASSERT_EQ(told[i], i + 1);

            const TableInMemory expected =
                convertPicture(bytes, format, "q.bmp", test::fixtureTime(), false);
            EXPECT_TRUE(test::readFile("table.txt") == expected.text) << "file and memory differ";
            EXPECT_EQ(toFile.result.bytesWritten, expected.writing.result.bytesWritten);

            AcceptedPicture decoded{verdict.picture.info, nullptr, {}};
            ByteReader again;
            again.openBytes(bytes);
            PictureVerdict reread = checkBitmap(again);
            PictureSource words(reread.picture);
            words.forEachPixel([&decoded](PixelWord word) { decoded.words.push_back(word); });
            PictureSource fromWords(decoded);
            std::string text;
            const TableWriting toMemory = writeTable(fromWords, tableInMemory(text), request);
            EXPECT_TRUE(toMemory.result.complete());
            EXPECT_TRUE(text == expected.text) << "bitmap and decoded words differ";
        }
    }
}

// The table's name for its picture is what follows the system's separator
// alone: on POSIX a backslash is part of a name.
TEST(ConversionPipeline, NamesThePictureAsTheSystemCutsItsPath) {
    const struct {
        const char* path;
        const char* separator;
        const char* name;
    } cases[] = {
        {"logo.bmp", "/", "logo.bmp"},    {"more/My Pic.BMP", "/", "My Pic.BMP"},
        {"/abs/dir/p.bmp", "/", "p.bmp"}, {"x\\y.bmp", "/", "x\\y.bmp"},
        {"a/x\\y.bmp", "/", "x\\y.bmp"},  {"C:y.bmp", "/", "C:y.bmp"},
        {"x\\y.bmp", "\\", "y.bmp"},      {"a/b\\c.bmp", "\\", "c.bmp"},
        {"a\\b/c.bmp", "\\", "c.bmp"},    {"C:y.bmp", "\\", "y.bmp"},
        {"plain.bmp", "\\", "plain.bmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tableNameOf(c.path, c.separator), c.name) << c.path << " with " << c.separator;
}

}  // namespace
}  // namespace orvantix
