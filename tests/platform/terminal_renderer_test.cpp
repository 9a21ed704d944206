#include "platform/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scripted_device.h"

namespace orvantix {
namespace {

constexpr std::string_view substitute = "\xef\xbf\xbd";  // U+FFFD in UTF-8

std::size_t count(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++n;
    return n;
}

// A screen with the cursor hidden whose first full frame has been rendered,
// so each test sees only the bytes of its own change.
struct RenderedScreen {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    TerminalPicture picture;
    ColourMode mode;

    explicit RenderedScreen(ColourMode mode = ColourMode::indexed) : mode(mode) {
        screen.setCursorVisible(false);
        renderFrame(picture, screen, mode);
    }
    std::string frame() { return renderFrame(picture, screen, mode); }
    std::string frameAfterPrint(int row, int column, std::string_view text) {
        screen.locate(row, column);
        screen.print(text);
        return frame();
    }
};

TEST(TerminalRenderer, FirstFrameRepaintsEverythingFromAClearedTerminal) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    screen.setColor(colours::white, colours::blue);
    screen.clear();
    TerminalPicture picture;
    const std::string frame = renderFrame(picture, screen, ColourMode::indexed);
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u) << "starts by resetting and clearing";
    EXPECT_EQ(count(frame, " "), 2000u) << "every cell drawn";
    EXPECT_EQ(count(frame, "\x1b[97;44m"), 1u) << "one colour change for one colour pair";
    EXPECT_NE(frame.find("\x1b[?25h"), std::string::npos) << "visibility always stated";
    EXPECT_TRUE(picture.known);
}

TEST(TerminalRenderer, UnchangedScreenGivesAnEmptyFrame) {
    RenderedScreen r;
    EXPECT_EQ(r.frame(), "");
    r.screen.locate(1, 1);
    r.screen.print(" ");  // same character, same colours
    EXPECT_EQ(r.frame(), "");
}

TEST(TerminalRenderer, ChangedCellsOnlyWithOneMovePerRun) {
    RenderedScreen r;
    EXPECT_EQ(r.frameAfterPrint(3, 5, "abc"), "\x1b[?7l\x1b[3;5Habc\x1b[?7h");
    r.screen.locate(7, 1);
    r.screen.print("x");
    r.screen.locate(7, 10);
    r.screen.print("y");
    EXPECT_EQ(r.frame(), "\x1b[?7l\x1b[7Hx\x1b[7;10Hy\x1b[?7h");
}

TEST(TerminalRenderer, ColourSequenceOnlyWhenTheColourChanges) {
    RenderedScreen r;
    r.screen.setColor(colours::lightRed, colours::white);
    EXPECT_EQ(r.frameAfterPrint(1, 1, "ab"), "\x1b[?7l\x1b[H\x1b[91;107mab\x1b[?7h");
    r.screen.setColor(colours::lightRed, colours::blue);
    EXPECT_EQ(r.frameAfterPrint(1, 3, "c"), "\x1b[?7l\x1b[44mc\x1b[?7h") << "background only";
    r.screen.setColor(colours::brown, colours::blue);
    EXPECT_EQ(r.frameAfterPrint(1, 4, "d"), "\x1b[?7l\x1b[33md\x1b[?7h") << "foreground only";
    r.screen.setColor(colours::brown, colours::blue);
    EXPECT_EQ(r.frameAfterPrint(2, 1, "e"), "\x1b[?7l\x1b[2He\x1b[?7h")
        << "colours kept from before";
}

TEST(TerminalRenderer, DirectColourUsesTheClassicPalette) {
    RenderedScreen r(ColourMode::direct);
    r.screen.setColor(colours::brown, colours::lightCyan);
    EXPECT_EQ(r.frameAfterPrint(1, 1, "z"),
              "\x1b[?7l\x1b[H\x1b[38;2;170;85;0;48;2;85;255;255mz\x1b[?7h");
}

TEST(TerminalRenderer, ColourModeFollowsColorterm) {
    EXPECT_EQ(colourModeFor(nullptr), ColourMode::indexed);
    EXPECT_EQ(colourModeFor(""), ColourMode::indexed);
    EXPECT_EQ(colourModeFor("truecolor"), ColourMode::direct);
    EXPECT_EQ(colourModeFor("24bit"), ColourMode::direct);
    EXPECT_EQ(colourModeFor("yes"), ColourMode::indexed);
}

// Whatever a cell holds, the terminal gets one printable character for it.
TEST(TerminalRenderer, CellsReachTheTerminalAsOnePrintableCharacter) {
    struct Case {
        const char* what;
        std::string printed;
        std::string shown;
    };
    const Case cases[] = {
        {"NUL", std::string("\0", 1), " "},
        {"C0 control", "\x01", std::string(substitute)},
        {"ESC", "\x1b", std::string(substitute)},
        {"tab", "\t", std::string(substitute)},
        {"DEL", "\x7f", std::string(substitute)},
        {"C1 control (CSI)", "\xc2\x9b", std::string(substitute)},
        {"invalid byte", "\xff", std::string(substitute)},
        {"lone continuation byte", "\x80", std::string(substitute)},
        {"wide character", "\xe4\xb8\xad", std::string(substitute)},
        {"combining accent", "\xcc\x81", std::string(substitute)},
        {"zero-width joiner", "\xe2\x80\x8d", std::string(substitute)},
        {"Latin-1 letter", "\xc3\xa9", "\xc3\xa9"},
        {"Greek letter", "\xce\xbb", "\xce\xbb"},
        {"box drawing", "\xe2\x94\x80", "\xe2\x94\x80"},
    };
    for (const Case& c : cases) {
        RenderedScreen r;
        EXPECT_EQ(r.frameAfterPrint(4, 2, c.printed), "\x1b[?7l\x1b[4;2H" + c.shown + "\x1b[?7h")
            << c.what;
    }
}

TEST(TerminalRenderer, CursorIsPlacedAndShownOnlyWhenNeeded) {
    RenderedScreen r;
    r.screen.locate(10, 20);
    r.screen.setCursorVisible(true);
    EXPECT_EQ(r.frame(), "\x1b[10;20H\x1b[?25h");
    EXPECT_EQ(r.frame(), "");
    r.screen.print("ab");  // drawn from the cursor, which ends where the model's is
    EXPECT_EQ(r.frame(), "\x1b[?7lab\x1b[?7h");
    r.screen.locate(3, 3);
    EXPECT_EQ(r.frame(), "\x1b[3;3H");
    r.screen.setCursorVisible(false);
    EXPECT_EQ(r.frame(), "\x1b[?25l");
}

TEST(TerminalRenderer, LastColumnLeavesTheCursorToBePlacedAfresh) {
    RenderedScreen r;
    r.screen.setCursorVisible(true);
    r.screen.locate(25, 80);
    EXPECT_EQ(r.frame(), "\x1b[25;80H\x1b[?25h");
    r.screen.print("Q");  // deferred line move: the model's cursor stays on 25, 80
    EXPECT_EQ(r.frame(), "\x1b[?7lQ\x1b[?7h\x1b[25;80H");
}

TEST(TerminalRenderer, ForgottenPictureIsRepaintedWhole) {
    RenderedScreen r;
    r.screen.locate(2, 2);
    r.screen.print("kept");
    r.frame();
    forgetPicture(r.picture);
    const std::string frame = r.frame();
    EXPECT_EQ(frame.rfind("\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_NE(frame.find("kept"), std::string::npos);
    EXPECT_NE(frame.find("\x1b[?25l"), std::string::npos);
    EXPECT_EQ(r.frame(), "");
}

}  // namespace
}  // namespace orvantix
