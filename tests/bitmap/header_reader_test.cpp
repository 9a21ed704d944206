#include "bitmap/header_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/console_screen.h"
#include "platform/core/file_numbers.h"
#include "platform/core/scripted_device.h"
#include "shell/refusal_overlay.h"
#include "support/bitmap_builder.h"
#include "support/real_system.h"
#include "support/row_text.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::BitmapLayout;
using test::buildBitmap;
using test::trimmedRight;

const std::string sizeLine =
    std::string(16, ' ') + "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!";
const std::string formatLine = std::string(25, ' ') + "Falsches Bildformat!!!!";
std::string bitCountLine(int n) {
    return std::string(16, ' ') + std::to_string(n) + "Bit Bitmap - you can only use 24Bit Bitmaps";
}

BitmapLayout picture(std::int32_t width, std::int32_t height) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    return layout;
}

template <typename Change>
std::string variant(std::int32_t width, std::int32_t height, Change change) {
    BitmapLayout layout = picture(width, height);
    change(layout);
    return buildBitmap(layout);
}

std::string plain(std::int32_t width, std::int32_t height) {
    return buildBitmap(picture(width, height));
}

struct HeaderCase {
    const char* name;
    std::string bytes;
    BitmapInfo probe;       // what the browser shows
    std::string message;    // the refusal line; "" when accepted
    std::uint64_t stopsAt;  // offset of the next byte after the check
};

std::vector<HeaderCase> headerCases() {
    const auto planes = [](std::uint16_t n) { return [n](BitmapLayout& l) { l.planes = n; }; };
    const auto bits = [](std::uint16_t n) { return [n](BitmapLayout& l) { l.bitCount = n; }; };
    const auto header = [](std::uint32_t n) {
        return [n](BitmapLayout& l) { l.infoHeaderSize = n; };
    };
    const auto signature = [](const char* s) { return [s](BitmapLayout& l) { l.signature = s; }; };
    return {
        {"largest picture", plain(176, 132), {176, 132, 24}, "", 29},
        {"smallest picture", plain(1, 1), {1, 1, 24}, "", 29},
        {"one column too wide", plain(177, 132), {177, 132, 24}, sizeLine, 24},
        {"one row too tall", plain(176, 133), {176, 133, 24}, sizeLine, 24},
        {"zero width", plain(0, 10), {0, 10, 24}, sizeLine, 24},
        {"zero height", plain(10, 0), {10, 0, 24}, sizeLine, 24},
        {"width with a high byte", plain(266, 10), {266, 10, 24}, sizeLine, 24},
        {"height with a high byte", plain(10, 257), {10, 257, 24}, sizeLine, 24},
        {"width 65536 has zero low bits", plain(65536, 10), {0, 10, 24}, sizeLine, 24},
        {"width 65546 counts as 10", plain(65546, 10), {10, 10, 24}, "", 29},
        {"height -1 stored top row first", plain(10, -1), {10, 65535, 24}, sizeLine, 24},
        {"height -132", plain(10, -132), {10, 65404, 24}, sizeLine, 24},
        {"12-byte core header", variant(10, 10, header(12)), {}, formatLine, 15},
        {"108-byte header", variant(10, 10, header(108)), {}, formatLine, 15},
        {"124-byte header", variant(10, 10, header(124)), {}, formatLine, 15},
        {"header size 296 has 40 in its low byte",
         variant(10, 10, header(296)),
         {10, 10, 24},
         "",
         29},
        {"zero planes", variant(10, 10, planes(0)), {}, formatLine, 27},
        {"zero planes and too wide: size first", variant(500, 10, planes(0)), {}, sizeLine, 24},
        {"257 planes: the high byte is not looked at",
         variant(10, 10, planes(257)),
         {10, 10, 24},
         "",
         29},
        {"8 bits", variant(100, 100, bits(8)), {100, 100, 8}, bitCountLine(8), 29},
        {"32 bits", variant(100, 100, bits(32)), {100, 100, 32}, bitCountLine(32), 29},
        {"8 bits and too wide: size first",
         variant(200, 100, bits(8)),
         {200, 100, 8},
         sizeLine,
         24},
        {"zero planes and 8 bits: planes first",
         variant(100, 100,
                 [](BitmapLayout& l) {
                     l.planes = 0;
                     l.bitCount = 8;
                 }),
         {},
         formatLine,
         27},
        {"bit count 280 has 24 in its low byte", variant(10, 10, bits(280)), {10, 10, 24}, "", 29},
        {"bit count 30000 shows its low byte 48",
         variant(10, 10, bits(30000)),
         {10, 10, 48},
         bitCountLine(48),
         29},
        {"signature BA", variant(10, 10, signature("BA")), {}, formatLine, 2},
        {"signature MB", variant(10, 10, signature("MB")), {}, formatLine, 1},
        {"empty file", "", {}, formatLine, 0},
        {"file ends after the height", test::cutTo(plain(10, 10), 24), {}, formatLine, 24},
        {"file ends before the bit count",
         test::cutTo(plain(10, 10), 28),
         {10, 10, 0},
         bitCountLine(0),
         28},
        {"text file named .bmp",
         "This is a note about pictures, not a picture.\r\n",
         {},
         formatLine,
         1},
    };
}

TEST(HeaderReader, ProbeAndCheckEveryHeaderCase) {
    const test::TemporaryDirectory dir;
    int index = 0;
    for (const HeaderCase& c : headerCases()) {
        SCOPED_TRACE(c.name);
        const std::string name = "case" + std::to_string(index++) + ".bmp";
        ASSERT_TRUE(test::writeFile(name, c.bytes));

        FileNumbers files(test::realSystem());
        EXPECT_EQ(probeBitmap(files, 3, name), c.probe);
        EXPECT_TRUE(files.isFree(3)) << "the probe closes the file";

        ScriptedDevice device;
        ConsoleScreen screen{device};
        ByteReader reader;
        ASSERT_TRUE(reader.open(test::realSystem(), name));
        const auto checked = checkChosenBitmap(reader, screen);
        EXPECT_EQ(reader.position(), c.stopsAt) << "reading stops at the failing test";
        if (c.message.empty()) {
            ASSERT_TRUE(checked.has_value());
            EXPECT_EQ(checked->width, c.probe.width);
            EXPECT_EQ(checked->height, c.probe.height);
            EXPECT_EQ(checked->bitCount, 24);
            EXPECT_EQ(device.nowMs(), 0) << "no pause on acceptance";
            EXPECT_EQ(trimmedRight(screen.rowText(4)), "");
        } else {
            EXPECT_FALSE(checked.has_value());
            EXPECT_EQ(trimmedRight(screen.rowText(4)), c.message);
            EXPECT_EQ(device.nowMs(), 1000);
        }
        EXPECT_TRUE(reader.isOpen()) << "the check leaves the file to its owner";
    }
}

TEST(HeaderReader, CheckKeepsThePixelDataOffsetOfBytes10To13) {
    BitmapLayout layout = picture(3, 2);
    layout.declaredOffset = 0x12345678;
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile("offset.bmp", buildBitmap(layout)));
    ByteReader reader;
    ASSERT_TRUE(reader.open(test::realSystem(), "offset.bmp"));
    const HeaderCheck check = checkHeader(reader);
    ASSERT_TRUE(check.accepted());
    EXPECT_EQ(check.info, (BitmapInfo{3, 2, 24, 0x12345678}));

    FileNumbers files(test::realSystem());
    EXPECT_EQ(probeBitmap(files, 1, "offset.bmp"), (BitmapInfo{3, 2, 24, 0}));
}

TEST(HeaderReader, AFileThatCannotBeOpenedIsNoBitmap) {
    const test::TemporaryDirectory dir;
    FileNumbers files(test::realSystem());
    EXPECT_EQ(probeBitmap(files, 1, "gone.bmp"), BitmapInfo{});
    EXPECT_TRUE(files.isFree(1));
    EXPECT_FALSE(test::pathExists("gone.bmp"));

    ScriptedDevice device;
    ConsoleScreen screen{device};
    ByteReader notOpen;
    EXPECT_FALSE(checkChosenBitmap(notOpen, screen).has_value());
    EXPECT_EQ(trimmedRight(screen.rowText(4)), formatLine);
}

TEST(HeaderReader, ProbeLeavesANumberThatHoldsAnotherFileAlone) {
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile("a.bmp", plain(5, 6)));
    ASSERT_TRUE(test::writeFile("b.bmp", plain(7, 8)));
    FileNumbers files(test::realSystem());
    EXPECT_EQ(probeBitmap(files, 1, "a.bmp"), (BitmapInfo{5, 6, 24}));
    EXPECT_EQ(probeBitmap(files, 1, "b.bmp"), (BitmapInfo{7, 8, 24}));
    EXPECT_EQ(probeBitmap(files, 1, "a.bmp"), (BitmapInfo{5, 6, 24})) << "probed afresh";
}

// The browser's screen: banner and rows in white on blue, a status line on row 25
// that ends before column 80, the cursor behind it.
void drawBrowserLike(ConsoleScreen& screen) {
    screen.setColor(15, 1);
    screen.clear();
    for (int row = 1; row <= 25; ++row) {
        screen.locate(row, 1);
        screen.print("row " + std::to_string(row));
    }
    screen.print(" status");
}

void expectRowOf(const ConsoleScreen& screen, int row, int from, int to, int fg, int bg) {
    for (int column = from; column <= to; ++column) {
        SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(column));
        EXPECT_EQ(screen.cell(row, column).fg, fg);
        EXPECT_EQ(screen.cell(row, column).bg, bg);
    }
}

TEST(RefusalOverlay, ScrollsFourRowsAndLeavesTheMessageOnRow24) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    drawBrowserLike(screen);
    showRefusal(screen, Refusal::size, 0);

    for (int row = 1; row <= 21; ++row)
        EXPECT_EQ(trimmedRight(screen.rowText(row)),
                  "row " + std::to_string(row + 4) + (row == 21 ? " status" : ""));
    for (int row = 22; row <= 23; ++row) {
        EXPECT_EQ(trimmedRight(screen.rowText(row)), "");
        expectRowOf(screen, row, 1, 80, 0, 0);
    }
    EXPECT_EQ(trimmedRight(screen.rowText(24)), sizeLine);
    expectRowOf(screen, 24, 1, 16, 0, 0);
    expectRowOf(screen, 24, 17, 70, 12, 1);
    expectRowOf(screen, 24, 71, 80, 0, 0);
    EXPECT_EQ(trimmedRight(screen.rowText(25)), "");
    expectRowOf(screen, 25, 1, 80, 12, 1);
    EXPECT_EQ(screen.cursorRow(), 25);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_EQ(device.nowMs(), 1000);
}

TEST(RefusalOverlay, BitCountComesInTheMessageColoursRightAfterTheIndent) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    drawBrowserLike(screen);
    showRefusal(screen, Refusal::bitCount, 32);
    EXPECT_EQ(trimmedRight(screen.rowText(24)), bitCountLine(32));
    expectRowOf(screen, 24, 1, 16, 0, 0);
    expectRowOf(screen, 24, 17, 18 + 43, 12, 1);
    EXPECT_EQ(screen.cell(24, 17).ch, U'3');
}

TEST(RefusalOverlay, FormatMessageStandsBehind25Blanks) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    drawBrowserLike(screen);
    showRefusal(screen, Refusal::format, 99);
    EXPECT_EQ(trimmedRight(screen.rowText(24)), formatLine);
    expectRowOf(screen, 24, 1, 25, 0, 0);
    expectRowOf(screen, 24, 26, 48, 12, 1);
    expectRowOf(screen, 24, 49, 80, 0, 0);
}

TEST(RefusalOverlay, AKeyDuringThePauseEndsItAndStaysQueued) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    drawBrowserLike(screen);
    device.keyAt(200, keys::enter);
    showRefusal(screen, Refusal::format, 0);
    EXPECT_GE(device.nowMs(), 200);
    EXPECT_LE(device.nowMs(), 250);
    EXPECT_EQ(screen.queuedKeys(), 1u);
    EXPECT_EQ(screen.readKey(), keys::enter);
}

}  // namespace
}  // namespace orvantix
