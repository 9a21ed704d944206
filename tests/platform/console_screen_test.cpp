#include "platform/core/console_screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scripted_device.h"

namespace orvantix {
namespace {

struct Screen {
    ScriptedDevice device;
    ConsoleScreen screen{device};
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST(ConsoleScreen, ClearFillsEveryCellInTheCurrentColoursAndHomesTheCursor) {
    Screen s;
    s.screen.locate(10, 10);
    s.screen.setColor(15, 1);
    s.screen.clear();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column)
            ASSERT_EQ(s.screen.cell(row, column), (ScreenCell{U' ', 15, 1}));
    EXPECT_EQ(s.screen.cursorRow(), 1);
    EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(ConsoleScreen, ColoursKeepOnlyTheirLowFourBits) {
    Screen s;
    s.screen.setColor(0x1E, 0x21);
    EXPECT_EQ(s.screen.foreground(), 14);
    EXPECT_EQ(s.screen.background(), 1);
}

// Each case starts on a cleared screen with an "M" on row 1 and the cursor at
// `startRow`, column 1, runs `act`, and checks where the cursor stands and whether
// the screen scrolled (the "M" leaves row 1 when it does).
struct CursorCase {
    const char* name;
    int startRow;
    void (*act)(ConsoleScreen&);
    int row;
    int column;
    bool pending;
    bool scrolled;
};

const CursorCase cursorCases[] = {
    {"80 characters on row 2 continue on row 3", 2,
     [](ConsoleScreen& c) { c.print(std::string(80, 'x')); }, 3, 1, false, false},
    {"then a line end moves to row 4", 2,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.newLine();
     },
     4, 1, false, false},
    {"80 characters on row 25 stay on its last cell", 25,
     [](ConsoleScreen& c) { c.print(std::string(80, 'x')); }, 25, 80, true, false},
    {"then locate with column 63 moves without scrolling", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.locate(0, 63);
     },
     25, 63, false, false},
    {"then one more character scrolls", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.print("y");
     },
     25, 2, false, true},
    {"then a line end scrolls", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.newLine();
     },
     25, 1, false, true},
    {"81 characters on row 25 scroll inside the print", 25,
     [](ConsoleScreen& c) { c.print(std::string(81, 'x')); }, 25, 2, false, true},
    {"setCursorVisible drops the deferred move", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.setCursorVisible(false);
     },
     25, 80, false, false},
    {"an empty print keeps the deferred move", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.print("");
     },
     25, 80, true, false},
    {"a line end on row 25 scrolls", 25, [](ConsoleScreen& c) { c.newLine(); }, 25, 1, false, true},
    {"locate row 26 does nothing", 5, [](ConsoleScreen& c) { c.locate(26, 1); }, 5, 1, false,
     false},
    {"locate column 81 does nothing", 5, [](ConsoleScreen& c) { c.locate(0, 81); }, 5, 1, false,
     false},
    {"locate with a negative row does nothing", 5, [](ConsoleScreen& c) { c.locate(-1, 4); }, 5, 1,
     false, false},
    {"locate 0, 0 keeps the position", 5, [](ConsoleScreen& c) { c.locate(0, 0); }, 5, 1, false,
     false},
    {"locate with a row only keeps the column", 5,
     [](ConsoleScreen& c) {
         c.print("abc");
         c.locate(12, 0);
     },
     12, 4, false, false},
    {"an invalid locate keeps the deferred move", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.locate(0, 81);
     },
     25, 80, true, false},
    {"clear drops the deferred move", 25,
     [](ConsoleScreen& c) {
         c.print(std::string(80, 'x'));
         c.clear();
         c.print("M");
     },
     1, 2, false, false},
};

TEST(ConsoleScreen, CursorMovesWrapsAndScrollsAsEachCaseSays) {
    for (const CursorCase& c : cursorCases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.screen.clear();
        s.screen.print("M");
        s.screen.locate(c.startRow, 1);
        c.act(s.screen);
        EXPECT_EQ(s.screen.cursorRow(), c.row);
        EXPECT_EQ(s.screen.cursorColumn(), c.column);
        EXPECT_EQ(s.screen.lineMovePending(), c.pending);
        EXPECT_EQ(s.screen.cell(1, 1).ch != U'M', c.scrolled);
    }
}

TEST(ConsoleScreen, EightyCharactersOnTheLastRowThenALineEndScrollTwice) {
    Screen s;
    s.screen.clear();
    s.screen.print("top");
    s.screen.locate(3, 1);
    s.screen.print("third");
    s.screen.locate(25, 1);
    s.screen.print(repeat('x', 80));
    s.screen.newLine();
    EXPECT_EQ(s.screen.rowText(1).substr(0, 5), "third");
    EXPECT_EQ(s.screen.rowText(23), repeat('x', 80));
    EXPECT_EQ(s.screen.rowText(24), repeat(' ', 80));
    EXPECT_EQ(s.screen.rowText(25), repeat(' ', 80));
    EXPECT_EQ(s.screen.cursorRow(), 25);
    EXPECT_EQ(s.screen.cursorColumn(), 1);
}

TEST(ConsoleScreen, ACharacterAfterTheDeferredMoveLandsAtTheStartOfTheNewBottomRow) {
    Screen s;
    s.screen.clear();
    s.screen.locate(25, 1);
    s.screen.print(repeat('x', 80));
    s.screen.print("y");
    EXPECT_EQ(s.screen.rowText(24), repeat('x', 80));
    EXPECT_EQ(s.screen.cell(25, 1).ch, U'y');
}

TEST(ConsoleScreen, ThreeLineEndsOnTheLastRowBringInRowsInTheCurrentColours) {
    Screen s;
    s.screen.setColor(15, 1);
    s.screen.clear();
    s.screen.print("top");
    s.screen.locate(25, 1);
    s.screen.setColor(0, 0);
    s.screen.newLine();
    s.screen.newLine();
    s.screen.setColor(12, 1);
    s.screen.newLine();
    EXPECT_EQ(s.screen.cell(22, 1), (ScreenCell{U' ', 15, 1}));
    EXPECT_EQ(s.screen.cell(23, 80), (ScreenCell{U' ', 0, 0}));
    EXPECT_EQ(s.screen.cell(24, 80), (ScreenCell{U' ', 0, 0}));
    EXPECT_EQ(s.screen.cell(25, 40), (ScreenCell{U' ', 12, 1}));
    EXPECT_EQ(s.screen.rowText(1), repeat(' ', 80));
}

// A text printed again where it stands leaves what a full print leaves; each case places "abc" at row 5,
// column 10 in yellow on blue, does something in between, and prints `again` there (at column 10
// unless the case says otherwise) in the colours then current. The cells must be as if every print
// had been placed in full.
struct RepeatCase {
    const char* name;
    void (*between)(ConsoleScreen&);
    const char* again;
    const char* row5;  // columns 6 to 15 afterwards
    int fg;            // colours of row 5, column 10
    int bg;
    const char* row4;  // columns 6 to 15 afterwards
    int at = 10;       // the column `again` is printed at
};

const RepeatCase repeatCases[] = {
    {"nothing in between", [](ConsoleScreen&) {}, "abc", "    abc   ", 14, 1, "          "},
    {"another text of the same length", [](ConsoleScreen&) {}, "abd", "    abd   ", 14, 1,
     "          "},
    {"a one-byte run over its middle",
     [](ConsoleScreen& c) {
         c.locate(5, 11);
         c.print("X");
     },
     "abc", "    abc   ", 14, 1, "          "},
    {"a multi-byte character over its middle",
     [](ConsoleScreen& c) {
         c.locate(5, 11);
         c.print("\xC3\xA9");
     },
     "abc", "    abc   ", 14, 1, "          "},
    {"a longer run from further left",
     [](ConsoleScreen& c) {
         c.locate(5, 8);
         c.print("wxyz");
     },
     "abc", "  wxabc   ", 14, 1, "          "},
    {"a text with a line end over its start",
     [](ConsoleScreen& c) {
         c.locate(5, 9);
         c.print("12\r\n");
     },
     "abc", "   1abc   ", 14, 1, "          "},
    {"a run elsewhere on the row, then a character over its middle",
     [](ConsoleScreen& c) {
         c.locate(5, 18);
         c.print("zz");
         c.locate(5, 11);
         c.print("Y");
     },
     "abc", "    abc   ", 14, 1, "          "},
    {"other colours", [](ConsoleScreen& c) { c.setColor(12, 0); }, "abc", "    abc   ", 12, 0,
     "          "},
    {"a clear", [](ConsoleScreen& c) { c.clear(); }, "abc", "    abc   ", 14, 1, "          "},
    {"a character over its middle, then other colours",
     [](ConsoleScreen& c) {
         c.locate(5, 11);
         c.print("X");
         c.setColor(12, 0);
     },
     "abc", "    abc   ", 12, 0, "          "},
    {"runs over both its ends",
     [](ConsoleScreen& c) {
         c.locate(5, 8);
         c.print("PPP");
         c.locate(5, 12);
         c.print("QQ");
     },
     "abc", "  PPabcQ  ", 14, 1, "          "},
    {"a character over it, then a scroll",
     [](ConsoleScreen& c) {
         c.locate(5, 11);
         c.print("X");
         c.locate(25, 1);
         c.newLine();
     },
     "abc", "    abc   ", 14, 1, "    aXc   "},
    {"a run over its end",
     [](ConsoleScreen& c) {
         c.locate(5, 12);
         c.print("QQ");
     },
     "abc", "    abcQ  ", 14, 1, "          "},
    {"a run over its start, each printed again in turn",
     [](ConsoleScreen& c) {
         c.locate(5, 8);
         c.print("PPP");
         c.locate(5, 10);
         c.print("abc");
         c.locate(5, 8);
         c.print("PPP");
     },
     "abc", "  PPabc   ", 14, 1, "          "},
    {"the run over its end printed again after it",
     [](ConsoleScreen& c) {
         c.locate(5, 12);
         c.print("QQ");
         c.locate(5, 10);
         c.print("abc");
     },
     "QQ", "    abQQ  ", 14, 1, "          ", 12},
    {"a character and a run over it, then both runs again",
     [](ConsoleScreen& c) {
         c.locate(5, 10);
         c.print("Z");
         c.locate(5, 12);
         c.print("QQ");
         c.locate(5, 10);
         c.print("abc");
         c.locate(5, 12);
         c.print("QQ");
     },
     "abc", "    abcQ  ", 14, 1, "          "},
    {"a scroll",
     [](ConsoleScreen& c) {
         c.locate(25, 1);
         c.newLine();
     },
     "abc", "    abc   ", 14, 1, "    abc   "},
};

TEST(ConsoleScreen, ATextPrintedAgainLeavesTheCellsAsAFullPrintWould) {
    for (const RepeatCase& c : repeatCases) {
        SCOPED_TRACE(c.name);
        Screen s;
        s.screen.clear();
        s.screen.setColor(14, 1);
        s.screen.locate(5, 10);
        s.screen.print("abc");
        c.between(s.screen);
        s.screen.locate(5, c.at);
        s.screen.print(c.again);
        EXPECT_EQ(s.screen.rowText(5).substr(5, 10), c.row5);
        EXPECT_EQ(s.screen.rowText(4).substr(5, 10), c.row4);
        EXPECT_EQ(s.screen.cell(5, 10).fg, c.fg);
        EXPECT_EQ(s.screen.cell(5, 12).bg, c.bg);
        EXPECT_EQ(s.screen.cursorRow(), 5);
        const int after = c.at + static_cast<int>(std::string_view(c.again).size());
        EXPECT_EQ(s.screen.cursorColumn(), after);
        s.screen.print("!");
        EXPECT_EQ(s.screen.cell(5, after).ch, U'!');
    }
}

// The text printed again differs from the one placed in a single byte, for
// every length a row can hold a run of and every position of that byte.
TEST(ConsoleScreen, ATextThatDiffersInOneByteIsPlacedAgain) {
    for (int length = 1; length <= 70; ++length) {
        const std::string placed(static_cast<std::size_t>(length), 'a');
        for (int at = 0; at < length; ++at) {
            SCOPED_TRACE("length " + std::to_string(length) + ", byte " + std::to_string(at));
            std::string again = placed;
            again[static_cast<std::size_t>(at)] = 'b';
            Screen s;
            s.screen.clear();
            s.screen.locate(5, 10);
            s.screen.print(placed);
            s.screen.locate(5, 10);
            s.screen.print(again);
            ASSERT_EQ(s.screen.rowText(5).substr(9, again.size()), again);
        }
    }
}

TEST(ConsoleScreen, NulCharactersOccupyOneBlankCellEachInTheCurrentColours) {
    Screen s;
    s.screen.clear();
    s.screen.setColor(14, 1);
    s.screen.print(std::string("a\0\0b", 4));
    EXPECT_EQ(s.screen.cell(1, 2), (ScreenCell{0, 14, 1}));
    EXPECT_EQ(s.screen.cell(1, 3), (ScreenCell{0, 14, 1}));
    EXPECT_EQ(s.screen.cell(1, 4).ch, U'b');
    EXPECT_EQ(s.screen.rowText(1).substr(0, 5), "a  b ");
}

TEST(ConsoleScreen, MultiByteCharactersAndInvalidBytesTakeOneCellEach) {
    Screen s;
    s.screen.clear();
    s.screen.print(
        "\xC3\xA9\xFF"
        "a");
    EXPECT_EQ(s.screen.cell(1, 1).ch, U'\u00E9');
    EXPECT_GE(s.screen.cell(1, 2).ch, static_cast<char32_t>(0x110000));
    EXPECT_EQ(s.screen.cell(1, 3).ch, U'a');
    EXPECT_EQ(s.screen.cursorColumn(), 4);
}

TEST(ConsoleScreen, PrintUnsignedTakesTheValueModuloItsWidth) {
    const struct {
        std::uint64_t value;
        int bits;
        std::string text;
    } cases[] = {
        {0, 16, "0"},
        {4294967295u, 32, "4294967295"},
        {65536, 16, "0"},
        {300, 8, "44"},
        {65535, 16, "65535"},
        {4294967296ull, 32, "0"},
        // Widths outside 1 to 63: none of the value, or all of it.
        {300, 0, "0"},
        {300, -1, "0"},
        {300, -64, "0"},
        {18446744073709551615ull, 64, "18446744073709551615"},
        {300, 65, "300"},
    };
    for (const auto& c : cases) {
        Screen s;
        s.screen.clear();
        s.screen.printUnsigned(c.value, c.bits);
        EXPECT_EQ(s.screen.rowText(1).substr(0, c.text.size() + 1), c.text + " ")
            << c.value << " in " << c.bits << " bits";
    }
}

TEST(ConsoleScreen, ReadKeyReturnsQueuedKeysInOrderAndWaitsForLateOnes) {
    Screen s;
    s.device.type(keys::up);
    s.device.type(keys::down);
    s.device.keyAt(700, '5');
    EXPECT_EQ(s.screen.readKey(), keys::up);
    EXPECT_EQ(s.screen.readKey(), keys::down);
    EXPECT_EQ(s.screen.readKey(), '5');
    EXPECT_GE(s.device.nowMs(), 700);
    EXPECT_LT(s.device.nowMs(), 750);
}

TEST(ConsoleScreen, TheQueueKeepsTheNewest511Keys) {
    Screen s;
    for (int i = 0; i < 600; ++i) s.device.type(1000 + i);
    EXPECT_EQ(s.screen.readKey(), 1000 + 600 - 511);
    EXPECT_EQ(s.screen.queuedKeys(), 510u);
}

TEST(ConsoleScreen, AKeyArrivingDuringAPauseEndsItWithinFiftyMilliseconds) {
    Screen s;
    s.device.keyAt(200, keys::enter);
    s.screen.pause(1000);
    EXPECT_GE(s.device.nowMs(), 200);
    EXPECT_LE(s.device.nowMs(), 250);
    const std::int64_t before = s.device.nowMs();
    EXPECT_EQ(s.screen.readKey(), keys::enter);
    EXPECT_EQ(s.device.nowMs(), before);
}

TEST(ConsoleScreen, KeysTypedAheadOfAReadDoNotCutALaterPauseShort) {
    Screen s;
    s.device.type('a');
    s.device.type('b');
    EXPECT_EQ(s.screen.readKey(), 'a');
    s.screen.pause(1000);
    EXPECT_EQ(s.device.nowMs(), 1000);
    EXPECT_EQ(s.screen.readKey(), 'b');
    EXPECT_EQ(s.device.nowMs(), 1000);
}

TEST(ConsoleScreen, AThirdKeyDuringThatPauseStillEndsIt) {
    Screen s;
    s.device.type('a');
    s.device.type('b');
    s.device.keyAt(300, 'c');
    EXPECT_EQ(s.screen.readKey(), 'a');
    s.screen.pause(1000);
    EXPECT_LE(s.device.nowMs(), 350);
    EXPECT_EQ(s.screen.readKey(), 'b');
    EXPECT_EQ(s.screen.readKey(), 'c');
}

TEST(ConsoleScreen, AKeyPressedWhileTheProgramWorkedEndsTheNextPauseAtOnce) {
    Screen s;
    s.device.type('x');
    s.screen.pause(3000);
    EXPECT_EQ(s.device.nowMs(), 0);
    EXPECT_EQ(s.screen.readKey(), 'x');
}

TEST(ConsoleScreen, ShortPausesIgnoreKeysAndTheLastFiftyMillisecondsAreNotChecked) {
    const struct {
        int ms;
        std::int64_t keyAt;
        std::int64_t endsAt;
    } cases[] = {
        {80, 10, 80},      {99, 0, 99},      {0, 0, 0},      {-5, 0, 0},
        {1000, 960, 1000}, {1000, 940, 940}, {100, 60, 100}, {100, 30, 30},
    };
    for (const auto& c : cases) {
        Screen s;
        s.device.keyAt(c.keyAt, 'k');
        s.screen.pause(c.ms);
        EXPECT_EQ(s.device.nowMs(), c.endsAt) << "pause(" << c.ms << "), key at " << c.keyAt;
    }
}

TEST(ConsoleScreen, EveryWaitPresentsAFrame) {
    Screen s;
    s.device.type('a');
    s.screen.readKey();
    s.screen.pause(500);
    s.screen.pause(10);
    EXPECT_EQ(s.device.framesPresented(), 3);
}

// The screens act on Up and Down as the classic table codes them: Shift
// leaves them as they are, Ctrl and Alt make other keys; only the low 16 bits
// of a code count, and only codes 1 to 255 type a character.
TEST(Key, NamedKeysAndCharactersAreTheClassicTablesCodes) {
    const struct {
        KeyCode code;
        bool up;
        bool down;
        int character;  // -1 for none
    } cases[] = {
        {18687, true, false, -1},
        {20735, false, true, -1},
        {*namedKeyCode(NamedKey::up, modifiers::shift), true, false, -1},
        {*namedKeyCode(NamedKey::up, modifiers::ctrl), false, false, -1},
        {*namedKeyCode(NamedKey::down, modifiers::alt), false, false, -1},
        {18687 + 0x10000, true, false, -1},
        {'5' + 0x10000, false, false, '5'},
        {keys::enter, false, false, 13},
        {255, false, false, 255},
        {keys::otherCharacter, false, false, -1},
        {0, false, false, -1},
    };
    for (const auto& c : cases) {
        const Key key(c.code);
        EXPECT_EQ(key == NamedKey::up, c.up) << c.code;
        EXPECT_EQ(key == NamedKey::down, c.down) << c.code;
        EXPECT_EQ(key.character().has_value() ? *key.character() : -1, c.character) << c.code;
    }
}

// The pause's new-key mark belongs to the queue: every key that joins sets
// it, and taking a key or looking at the mark clears it.
TEST(KeyQueue, AJoiningKeySetsTheMarkAndTakingOrLookingClearsIt) {
    KeyQueue queue;
    EXPECT_FALSE(queue.takeNewKeyMark());
    queue.push('a');
    queue.push('b');
    EXPECT_TRUE(queue.takeNewKeyMark());
    EXPECT_FALSE(queue.takeNewKeyMark());
    queue.push('c');
    EXPECT_EQ(queue.pop(), std::optional<Key>(Key('a')));
    EXPECT_FALSE(queue.takeNewKeyMark());
    EXPECT_EQ(queue.size(), 2u);
}

// A read that waits with nothing typed is one wait until the key arrives,
// not a look every 50 ms.
TEST(ConsoleScreen, AKeyReadWaitsOnceUntilTheKeyArrives) {
    struct CountingDevice final : ConsoleDevice {
        ScriptedDevice inner;
        std::vector<int> waits;
        KeyQueue& keys() override { return inner.keys(); }
        void takeKeys() override { inner.takeKeys(); }
        void waitForKeys(int ms) override {
            waits.push_back(ms);
            inner.waitForKeys(ms);
        }
        void sleep(int ms) override { inner.sleep(ms); }
        std::int64_t nowMs() override { return inner.nowMs(); }
        void present(const ConsoleScreen& screen) override { inner.present(screen); }
    } device;
    ConsoleScreen screen{device};
    device.inner.keyAt(10000, 'k');
    EXPECT_EQ(screen.readKey(), 'k');
    EXPECT_EQ(device.waits, std::vector<int>{ConsoleDevice::untilKey});
    EXPECT_EQ(device.inner.nowMs(), 10000);
    device.waits.clear();
    device.inner.keyAt(10120, 'p');
    screen.pause(1000);
    EXPECT_EQ(device.waits, (std::vector<int>{50, 50, 50})) << "a pause looks every 50 ms";
}

TEST(ScriptedDevice, AReadAfterTheScriptEndsGetsEscAndSaysSo) {
    Screen s;
    EXPECT_EQ(s.screen.readKey(), keys::escape);
    EXPECT_TRUE(s.device.scriptExhausted());
}

}  // namespace
}  // namespace orvantix
