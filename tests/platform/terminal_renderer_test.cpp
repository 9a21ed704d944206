#include "platform/vt/terminal_renderer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/core/scripted_device.h"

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

TEST(TerminalRenderer, ColourModeFollowsNoColorThenColorterm) {
    struct Case {
        const char* colorterm;
        const char* noColor;
        ColourMode expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, ColourMode::indexed},
        {"", nullptr, ColourMode::indexed},
        {"truecolor", nullptr, ColourMode::direct},
        {"24bit", nullptr, ColourMode::direct},
        {"yes", nullptr, ColourMode::indexed},
        {nullptr, "1", ColourMode::monochrome},
        {"truecolor", "1", ColourMode::monochrome},
        {"24bit", "0", ColourMode::monochrome},  // any text but the empty one
        {nullptr, "", ColourMode::indexed},      // set but empty: as if unset
        {"truecolor", "", ColourMode::direct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("COLORTERM=") + (c.colorterm ? c.colorterm : "(unset)") +
                     " NO_COLOR=" + (c.noColor ? c.noColor : "(unset)"));
        EXPECT_EQ(colourModeFor(c.colorterm, c.noColor), c.expected);
    }
}

TEST(TerminalRenderer, TerminalTypesThatCannotShowTheScreensAreRefusedWithTheReason) {
    struct Case {
        const char* term;
        const char* reasonNames;  // nullptr: accepted
    };
    const Case cases[] = {
        {nullptr, "TERM is not set"},    {"", "TERM is empty"},      {"dumb", "TERM=dumb"},
        {"xterm-256color", nullptr},     {"xterm", nullptr},         {"linux", nullptr},
        {"screen.xterm", nullptr},       {"tmux-256color", nullptr}, {"vt100", nullptr},
        {"dumb-but-not-quite", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + (c.term ? c.term : "(unset)"));
        const std::optional<std::string> refusal = terminalTypeRefusal(c.term);
        if (c.reasonNames == nullptr) {
            EXPECT_FALSE(refusal.has_value()) << *refusal;
        } else {
            ASSERT_TRUE(refusal.has_value());
            EXPECT_NE(refusal->find(c.reasonNames), std::string::npos) << *refusal;
        }
    }
}

// Without colours only reverse video is sent: on for the light backgrounds that
// mark the banner, the bars and the highlight, off for the dark ones.
TEST(TerminalRenderer, WithoutColourLightBackgroundsAreReversedAndNoColourIsSent) {
    const bool reversed[16] = {false, false, false, false, false, false, false, true,
                               false, true,  true,  true,  true,  true,  true,  true};
    for (int bg = 0; bg < 16; ++bg) {
        SCOPED_TRACE("background " + std::to_string(bg));
        RenderedScreen r(ColourMode::monochrome);
        r.screen.setColor(bg == colours::white ? colours::blue : colours::white, bg);
        const std::string expected =
            reversed[bg] ? "\x1b[?7l\x1b[5;5H\x1b[7mx\x1b[?7h" : "\x1b[?7l\x1b[5;5Hx\x1b[?7h";
        EXPECT_EQ(r.frameAfterPrint(5, 5, "x"), expected);
    }

    RenderedScreen r(ColourMode::monochrome);
    r.screen.setColor(colours::lightRed, colours::white);
    EXPECT_EQ(r.frameAfterPrint(1, 1, "a"), "\x1b[?7l\x1b[H\x1b[7ma\x1b[?7h");
    r.screen.setColor(colours::yellow, colours::lightRed);
    EXPECT_EQ(r.frameAfterPrint(1, 2, "b"), "\x1b[?7lb\x1b[?7h") << "still reversed: no sequence";
    r.screen.setColor(colours::yellow, colours::blue);
    EXPECT_EQ(r.frameAfterPrint(1, 3, "c"), "\x1b[?7l\x1b[27mc\x1b[?7h");
}

TEST(TerminalRenderer, WithoutColourAFullFrameHoldsNoColourSequence) {
    ScriptedDevice device;
    ConsoleScreen screen{device};
    for (int fg = 0; fg < 16; ++fg) {
        for (int bg = 0; bg < 16; ++bg) {
            screen.locate(1 + fg, 1 + bg * 4);
            screen.setColor(fg, bg);
            screen.print("ab");
        }
    }
    TerminalPicture picture;
    const std::string frame = renderFrame(picture, screen, ColourMode::monochrome);
    std::size_t sgrs = 0;
    for (std::size_t at = frame.find("\x1b["); at != std::string::npos;
         at = frame.find("\x1b[", at + 1)) {
        const std::size_t end = frame.find_first_not_of("0123456789;?", at + 2);
        ASSERT_NE(end, std::string::npos);
        if (frame[end] != 'm') continue;
        const std::string sgr = frame.substr(at, end - at + 1);
        EXPECT_TRUE(sgr == "\x1b[0m" || sgr == "\x1b[7m" || sgr == "\x1b[27m")
            << "sent " << sgr.substr(1);
        ++sgrs;
    }
    EXPECT_GT(sgrs, 16u) << "reverse video switched on and off along the rows";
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
