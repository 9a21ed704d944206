#include "platform/win32/rules/console_frame.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/scripted_device.h"
#include "platform/core/text_rules.h"

namespace orvantix::win32 {
namespace {

constexpr char16_t substitute = u'\uFFFD';

TEST(ConsoleFrame, CellsShowOneUnitEach) {
    const struct {
        const char* label;
        char32_t ch;
        char16_t shown;
    } cases[] = {
        {"NUL", 0, u' '},
        {"letter", U'A', u'A'},
        {"tilde", U'~', u'~'},
        {"control", 0x01, substitute},
        {"ESC", 0x1B, substitute},
        {"DEL", 0x7F, substitute},
        {"C1 control", 0x9B, substitute},
        {"no-break space", 0xA0, 0xA0},
        {"Latin-1 letter", 0xE4, 0xE4},
        {"Cyrillic", 0x0416, 0x0416},
        {"box drawing", 0x2550, 0x2550},
        {"combining acute", 0x0301, substitute},
        {"zero-width space", 0x200B, substitute},
        {"wide CJK", 0x4E2D, substitute},
        {"Hangul jamo", 0x1100, substitute},
        {"above U+FFFF", 0x1F600, substitute},
        {"surrogate code", 0xD800, substitute},
        {"invalid byte", invalidByteBase + 0xFF, substitute},
    };
    for (const auto& c : cases) EXPECT_EQ(cellCharacter(c.ch), c.shown) << c.label;
}

TEST(ConsoleFrame, AttributesAreTheModelsColours) {
    EXPECT_EQ(consoleCellOf(ScreenCell{U'x', 12, 15}).attributes, 12 | 15 << 4);
    EXPECT_EQ(consoleCellOf(ScreenCell{U'x', 0, 0}).attributes, 0);
    EXPECT_EQ(consoleCellOf(ScreenCell{U'x', 14, 1}).attributes, 0x1E);
}

TEST(ConsoleFrame, OnlyChangedRowsAreWritten) {
    ScriptedDevice device;
    ConsoleScreen screen(device);
    ConsoleFrame frame;
    EXPECT_EQ(updateFrame(frame, screen), (std::vector<RowRun>{{0, 25}})) << "a first frame is whole";
    EXPECT_EQ(updateFrame(frame, screen), std::vector<RowRun>{}) << "nothing changed";

    screen.locate(3, 1);
    screen.print("x");
    screen.locate(4, 80);
    screen.print("y");
    screen.locate(10, 5);
    screen.print("z");
    EXPECT_EQ(updateFrame(frame, screen), (std::vector<RowRun>{{2, 2}, {9, 1}}));
    EXPECT_EQ(frame.cells[2 * 80].ch, u'x');
    EXPECT_EQ(frame.cells[3 * 80 + 79].ch, u'y');

    screen.setColor(colours::yellow, colours::blue);
    screen.locate(25, 1);
    screen.print(" ");
    EXPECT_EQ(updateFrame(frame, screen), (std::vector<RowRun>{{24, 1}})) << "a colour alone counts";
    EXPECT_EQ(frame.cells[24 * 80].attributes, 0x1E);

    frame.known = false;
    EXPECT_EQ(updateFrame(frame, screen), (std::vector<RowRun>{{0, 25}})) << "a forgotten frame";
}

}  // namespace
}  // namespace orvantix::win32
