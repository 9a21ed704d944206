#include "pictures/declared_size.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bitmap_builder.h"
#include "support/picture_files.h"

namespace orvantix {
namespace {

std::string bitmapOf(std::int32_t width, std::int32_t height, std::uint32_t header = 40,
                     std::uint16_t bitCount = 24, std::uint32_t compression = 0) {
    test::BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.infoHeaderSize = header;
    layout.bitCount = bitCount;
    layout.compression = compression;
    return test::buildBitmap(layout);
}

TEST(DeclaredPicture, ReadsEachKindsSizeFromItsHeader) {
    const struct {
        const char* name;
        std::string bytes;
        DeclaredPicture expected;
    } cases[] = {
        {"PNG", test::pngOf(3, 2, 3, std::vector<std::uint8_t>(18)), {PictureKind::png, 3, 2}},
        {"PNG header only", test::pngHeaderOnly(4000000000u, 1), {PictureKind::png, 4000000000, 1}},
        {"JPEG", test::jpegOf(17, 9, std::vector<std::uint8_t>(17 * 9 * 3)),
         {PictureKind::jpeg, 17, 9}},
        {"JPEG patched", test::jpegDeclaring(60000, 50000), {PictureKind::jpeg, 60000, 50000}},
        {"progressive JPEG", test::progressiveJpegOfScans(1), {PictureKind::jpeg, 8, 8}},
        {"GIF", test::transparentGif(), {PictureKind::gif, 3, 2}},
        {"bitmap", bitmapOf(5, 7), {PictureKind::bitmap, 5, 7, 24, 0}},
        {"top-down bitmap", bitmapOf(5, -132), {PictureKind::bitmap, 5, 132, 24, 0}},
        {"negative width", bitmapOf(-5, 7), {PictureKind::bitmap, -5, 7, 24, 0}},
        {"8-bit RLE bitmap", bitmapOf(9, 4, 40, 8, 1), {PictureKind::bitmap, 9, 4, 8, 1}},
        {"OS/2 bitmap", bitmapOf(300, 2, 12, 24), {PictureKind::bitmap, 300, 2, 24, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DeclaredPicture> declared = declaredPicture(c.bytes);
        ASSERT_TRUE(declared.has_value());
        EXPECT_EQ(declared->kind, c.expected.kind);
        EXPECT_EQ(declared->width, c.expected.width);
        EXPECT_EQ(declared->height, c.expected.height);
        EXPECT_EQ(declared->bitCount, c.expected.bitCount);
        EXPECT_EQ(declared->compression, c.expected.compression);
    }
}

TEST(DeclaredPicture, FindsNoSizeInOtherBytesOrAHeaderCutShort) {
    const std::string png = test::pngOf(3, 2, 3, std::vector<std::uint8_t>(18));
    const std::string jpeg = test::jpegOf(8, 8, std::vector<std::uint8_t>(8 * 8 * 3));
    for (const std::string& bytes :
         {std::string(), std::string("hello"), png.substr(0, 23), std::string("GIF89a\x03"),
          bitmapOf(5, 7).substr(0, 30), jpeg.substr(0, jpeg.find("\xFF\xC0") + 6),
          std::string("\xFF\xD8\xFF\xD9", 4)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_FALSE(declaredPicture(bytes).has_value());
    }
}

TEST(JpegScanCount, CountsScansButNotMarkerBytesInsideSegmentsOrData) {
    std::string app("\xFF\xE0\x00\x08\xFF\xDA\xFF\xDA", 8);  // an APP0 holding FF DA twice
    std::string withApp = test::progressiveJpegOfScans(3);
    withApp.insert(2, app);
    // Entropy-coded data holding a stuffed FF 00 and a restart marker.
    std::string stuffed = test::progressiveJpegOfScans(2);
    stuffed.insert(stuffed.size() - 2, std::string("\xFF\x00\xFF\xD0\x12", 5));
    const struct {
        const char* name;
        std::string bytes;
        std::size_t scans;
    } cases[] = {
        {"one", test::progressiveJpegOfScans(1), 1},
        {"a thousand", test::progressiveJpegOfScans(1000), 1000},
        {"behind an APP0 segment", withApp, 3},
        {"with stuffed and restart bytes", stuffed, 2},
        {"baseline", test::jpegOf(8, 8, std::vector<std::uint8_t>(8 * 8 * 3)), 1},
        {"no JPEG", test::pngOf(1, 1, 1, {0}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpegScanCount(c.bytes), c.scans);
    }
}

}  // namespace
}  // namespace orvantix

namespace orvantix {
namespace {

TEST(PngFirstDataEmpty, FindsAnEmptyFirstIdatBehindOtherChunks) {
    const std::string png = test::pngOf(2, 1, 3, std::vector<std::uint8_t>(6, 50));
    const std::size_t idat = png.find("IDAT") - 4;
    const std::string emptyIdat("\x00\x00\x00\x00IDAT\x35\xAF\x06\x1E", 12);
    const std::string text("\x00\x00\x00\x01tEXtX\x00\x00\x00\x00", 13);
    std::string emptyFirst = png;
    emptyFirst.insert(idat, emptyIdat);
    std::string behindText = emptyFirst;
    behindText.insert(idat, text);
    std::string emptySecond = png;
    emptySecond.insert(png.find("IEND") - 4, emptyIdat);
    const struct {
        const char* name;
        std::string bytes;
        bool empty;
    } cases[] = {
        {"a PNG", png, false},
        {"an empty IDAT first", emptyFirst, true},
        {"behind a text chunk", behindText, true},
        {"an empty IDAT second", emptySecond, false},
        {"the tests' header only", test::pngHeaderOnly(5, 5), true},
        {"no PNG", test::progressiveJpegOfScans(1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pngFirstDataEmpty(c.bytes), c.empty);
    }
}

// The decoder's table has room for 256 codes: 16 counts adding up to more
// would have it write past the table.
TEST(JpegTablesFit, RefusesAHuffmanTableOfMoreThan256Codes) {
    const auto withTables = test::jpegWithHuffmanTables;
    const struct {
        const char* name;
        std::string bytes;
        bool fit;
    } cases[] = {
        {"the tests' JPEG", test::progressiveJpegOfScans(3), true},
        {"256 codes", withTables({256}), true},
        {"10 and 256 codes", withTables({10, 256}), true},
        {"another table in its own segment", withTables({100}).insert(2, withTables({256}).substr(2, 277)), true},
        {"257 codes", withTables({257}), false},
        {"10, then 257 codes", withTables({10, 257}), false},
        {"no JPEG", "hello", true},
        // The file ends inside the counts, which then read as zeros, the last
        // ones there adding up to 257.
        {"cut inside the counts",
         std::string("\xFF\xD8\xFF\xC4\x00\x14\x00\x01\x00\x00\x00\x00\x00\x00\xFF\xFF", 16),
         false},
        {"cut inside the counts, 256 of them",
         std::string("\xFF\xD8\xFF\xC4\x00\x14\x00\x01\x00\x00\x00\x00\x00\x00\xFF\x00", 16),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(jpegTablesFit(c.bytes), c.fit);
    }
}

}  // namespace
}  // namespace orvantix
