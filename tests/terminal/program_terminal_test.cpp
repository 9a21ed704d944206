// The program in a pseudo-terminal: how it takes the terminal, draws on it and
// gives it back on every way out.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "pty_harness.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

constexpr std::string_view bannerStart = shown::banner;
// The UTF-8 bytes of U+FFFD, the replacement character. The file name test expects one of these
// wherever a character of a name is not shown as it is.
constexpr std::string_view substitute = "\xef\xbf\xbd";

// Both flags must be set. Raw mode means both are off, so a terminal with only one of them back on
// still counts as not restored.
bool echoAndLineEditingOn(const termios& t) { return (t.c_lflag & ECHO) && (t.c_lflag & ICANON); }

// The browser's first frame is on the screen and keys are no longer echoed.
::testing::AssertionResult reachedBrowser(PtyProgram& program) {
    if (!program.started()) return ::testing::AssertionFailure() << "program did not start";
    if (!program.waitForText(1, bannerStart)) {
        return ::testing::AssertionFailure()
               << "no banner; row 1 is '" << program.rowText(1) << "'";
    }
    // The banner on the screen says nothing about the modes. A key sent before raw mode is on
    // would be echoed into the rows under test, or held back by line editing until a line end.
    if (!program.waitForRawMode())
        return ::testing::AssertionFailure() << "terminal not in raw mode";
    return ::testing::AssertionSuccess();
}

// What every way out must leave: the modes as they were, the cursor shown, the
// colours reset (a character written now has the terminal's default colours).
void expectTerminalGivenBack(PtyProgram& program) {
    // Call this after the program has ended or its output has been read, and after any check of
    // rows or cursor, because the probe below overwrites a cell and moves the cursor.
    EXPECT_TRUE(echoAndLineEditingOn(program.modes())) << "ECHO and ICANON are back on";
    EXPECT_TRUE(program.screen().cursorVisible());
    // The position is read before the X is written, since writing it moves the cursor on. The
    // three checks after it must look at the cell that took the X.
    const int row = program.screen().cursorRow();
    const int column = program.screen().cursorColumn();
    program.feedScreen("X");
    EXPECT_EQ(program.screen().character(row, column), U'X');
    EXPECT_TRUE(program.screen().foreground(row, column).isDefault);
    EXPECT_TRUE(program.screen().background(row, column).isDefault);
}

TEST(ProgramInTerminal, FirstFrameShowsTheBannerInItsColoursWithTheCursorHidden) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    // The sequence that hides the cursor may come in a later read than the banner, so this waits
    // for it instead of checking once.
    ASSERT_TRUE(program.waitFor([&] { return !program.screen().cursorVisible(); }));
    // Light red on white are the terminal's colours 9 and 15.
    EXPECT_EQ(program.screen().foreground(1, 1), indexedColour(9));
    EXPECT_EQ(program.screen().background(1, 80), indexedColour(15));
    // The search runs over all bytes received since the start, so a switch to the alternate screen
    // that was already undone would be found too.
    EXPECT_EQ(program.output().find("\x1b[?1049h"), std::string::npos) << "no alternate screen";
    // How the program leaves is not under test here. SIGKILL cannot be caught, so the test ends
    // without depending on the Esc path.
    program.signal(SIGKILL);
}

TEST(ProgramInTerminal, DirectColourTerminalGetsThePaletteAsRgb) {
    TemporaryDirectory directory;
    PtyOptions options = optionsIn(directory.path());
    // The harness sets no COLORTERM by default, which is why the test before this one sees palette
    // indexes and this one sees RGB values for the same two cells.
    options.environment = {{"COLORTERM", "truecolor"}};
    PtyProgram program(options);
    ASSERT_TRUE(reachedBrowser(program));
    EXPECT_EQ(program.screen().foreground(1, 1), rgbColour(0xFF5555));
    EXPECT_EQ(program.screen().background(1, 80), rgbColour(0xFFFFFF));
    program.signal(SIGKILL);
}

TEST(ProgramInTerminal, EscEndsWithStatusZeroAndThePromptBelowTheGrid) {
    TemporaryDirectory directory;
    PtyOptions options = optionsIn(directory.path());
    options.rows = 30;  // room below the grid: nothing needs to scroll
    PtyProgram program(options);
    ASSERT_TRUE(reachedBrowser(program));
    // Only row 1 and the modes have been waited for so far. The other rows may still be arriving,
    // and a picture taken too early would differ from the final one.
    program.settle();
    std::vector<std::string> picture;
    for (int row = 1; row <= 25; ++row) picture.push_back(program.rowText(row));
    program.send("\x1b");
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value()) << "still running after Esc";
    EXPECT_TRUE(status->exited() && status->code() == 0) << status->describe();
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(program.rowText(row), picture[row - 1]) << "row " << row;
    // The grid fills rows 1 to 25 of 30, so the prompt belongs at the start of row 26.
    EXPECT_EQ(program.screen().cursorRow(), 26);
    EXPECT_EQ(program.screen().cursorColumn(), 1);
    expectTerminalGivenBack(program);
}

TEST(ProgramInTerminal, EscInAGridSizedTerminalScrollsTheLastRowUpOnce) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    program.settle();
    EXPECT_EQ(program.screen().linesScrolledOff(), 0) << "drawing never scrolls the terminal";
    const std::string lastRow = program.rowText(25);
    program.send("\x1b");
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0) << status->describe();
    // With 25 rows there is no line below the grid. One scroll makes it: old row 25 moves to row
    // 24, and the cursor stands on the empty row 25. A second scroll would lose another row of the
    // picture.
    EXPECT_EQ(program.screen().linesScrolledOff(), 1);
    EXPECT_EQ(program.rowText(24), lastRow);
    EXPECT_EQ(program.screen().cursorRow(), 25);
    expectTerminalGivenBack(program);
}

TEST(ProgramInTerminal, EndingSignalsRestoreTheTerminalAndEndByThatSignal) {
    struct Case {
        const char* what;
        int signal;
        bool typed;  // Ctrl+C typed at the keyboard rather than sent
    };
    for (const Case c : {Case{"Ctrl+C", SIGINT, true}, Case{"SIGINT", SIGINT, false},
                         Case{"SIGTERM", SIGTERM, false}, Case{"SIGHUP", SIGHUP, false},
                         Case{"SIGQUIT", SIGQUIT, false}}) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        PtyProgram program(optionsIn(directory.path()));
        ASSERT_TRUE(reachedBrowser(program));
        if (c.typed) {
            // Byte 3 goes in through the terminal as a key press, while the other cases deliver
            // the signal to the process directly. Both ways must end the same.
            program.send("\x03");
        } else {
            program.signal(c.signal);
        }
        const auto status = program.waitForExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        // A program that catches the signal, cleans up and then exits with a code such as 130
        // fails here: the parent must see a death by the signal itself.
        EXPECT_TRUE(status->killedBy(c.signal)) << status->describe();
        expectTerminalGivenBack(program);
    }
}

TEST(ProgramInTerminal, CtrlZRestoresTheTerminalAndResumeRepaintsTheGrid) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    program.send("\x1a");
    ASSERT_TRUE(program.waitForStopped());
    // The stop is reported by the system, not through the output, so the bytes that show the
    // cursor may still be unread. Waiting feeds them to the screen first.
    ASSERT_TRUE(program.waitFor(
        [&] { return echoAndLineEditingOn(program.modes()) && program.screen().cursorVisible(); }));
    // This reaches only the emulated screen, not the program. It wipes the banner, so the wait for
    // row 1 after SIGCONT can be met only by a real repaint.
    program.feedScreen("\x1b[H\x1b[2Jshell was here");  // what the shell does meanwhile
    program.signal(SIGCONT);
    ASSERT_TRUE(program.waitForRawMode());
    ASSERT_TRUE(program.waitForText(1, bannerStart)) << "row 1 is '" << program.rowText(1) << "'";
    ASSERT_TRUE(program.waitFor([&] { return !program.screen().cursorVisible(); }));
    program.send("\x1b");
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0) << status->describe();
    expectTerminalGivenBack(program);
}

TEST(ProgramInTerminal, SmallTerminalShowsTheNoticeUntilItIsLargeEnough) {
    TemporaryDirectory directory;
    PtyOptions options = optionsIn(directory.path());
    options.rows = 20;
    options.columns = 70;
    PtyProgram program(options);
    ASSERT_TRUE(program.started());
    // The notice gives columns before rows, the reverse of resize(): 70 columns and 20 rows read
    // as "70 x 20".
    ASSERT_TRUE(program.waitForText(1, "Terminal is 70 x 20 - ORVANTIX needs at least 80 x 25."))
        << "row 1 is '" << program.rowText(1) << "'";
    program.resize(24, 100);  // wider but still too short: the notice follows
    ASSERT_TRUE(program.waitForText(1, "Terminal is 100 x 24"));
    // Exactly the smallest size the notice names, so this also checks that the limit itself is
    // accepted.
    program.resize(25, 80);
    ASSERT_TRUE(program.waitForText(1, bannerStart)) << "row 1 is '" << program.rowText(1) << "'";
    ASSERT_TRUE(program.waitForRawMode());
    program.send("\x1b");
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0) << status->describe();
}

TEST(ProgramInTerminal, ResizeRepaintsTheWholeGrid) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    program.settle();
    const std::string header = program.rowText(2);
    program.feedScreen("\x1b[H\x1b[2J");  // a terminal that lost its content on resizing
    program.resize(30, 100);
    ASSERT_TRUE(program.waitForText(1, bannerStart));
    // At 100 columns the row text is longer than the saved 80-column header, so only its start can
    // match. Back at 80 columns the whole row is compared.
    ASSERT_TRUE(program.waitFor([&] { return program.rowText(2).starts_with(header); }));
    program.resize(20, 60);
    ASSERT_TRUE(program.waitForText(1, "Terminal is 60 x 20"));
    program.resize(25, 80);
    ASSERT_TRUE(program.waitForText(1, bannerStart));
    ASSERT_TRUE(program.waitFor([&] { return program.rowText(2) == header; }));
    program.signal(SIGKILL);
}

// F5 and mouse reports are sequences full of digits and final letters: none of
// them may act as Esc, a digit, Enter, Up or Down.
TEST(ProgramInTerminal, FunctionKeysAndMouseReportsDoNotActAsKeys) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    program.settle();
    // Counted after settling, or late bytes of the first frame would look like a redraw.
    const std::size_t before = program.bytesReceived();
    program.send("\x1b[15~");
    program.send("\x1b[<0;5;13M\x1b[<0;5;13m");
    // The older mouse form has three raw bytes after the M, each a value plus 32: blank is button
    // 0, '5' (53) is column 21 and '%' (37) is row 5. A reader that stops at the M would take the
    // '5' for a digit key.
    program.send("\x1b[M 5%");
    // F1, Ctrl+Up, and a bracketed paste whose content is Esc, Enter and 5. Those three are keys
    // when typed, but must do nothing between the paste marks.
    program.send("\x1bOP\x1b[1;5A\x1b[200~\x1b\r5\x1b[201~");
    program.settle(300ms);
    EXPECT_FALSE(program.waitForExit(50ms).has_value()) << "the program ended";
    EXPECT_EQ(program.bytesReceived(), before) << "nothing was redrawn";
    // A plain Esc must still work, which shows that the input reader is not left waiting inside
    // one of the sequences above.
    program.send("\x1b");
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0) << status->describe();
}

// A file name full of control sequences is shown as text: the grid keeps its
// place and its colours.
TEST(ProgramInTerminal, HostileFileNamesReachTheTerminalAsText) {
    TemporaryDirectory directory;
    // The name holds sequences that clear the screen and turn text red, a bell, and the byte 0xFF,
    // which is not valid UTF-8.
    ASSERT_TRUE(writeFile(directory.path() + "/\x1b[2J\x1b[31m\x07\x1b]0;x\x07ev\xffil.bmp", "BM"));
    // A double-width character followed by a combining accent, then plain letters. Either of the
    // first two would put the columns out of step if sent as it is.
    ASSERT_TRUE(writeFile(directory.path() + "/\xe4\xb8\xad\xcc\x81wide.bmp", "BM"));
    PtyProgram program(optionsIn(directory.path()));
    ASSERT_TRUE(reachedBrowser(program));
    program.settle();
    EXPECT_EQ(program.screen().linesScrolledOff(), 0);
    bool hostileShown = false;
    bool wideShown = false;
    for (int row = 1; row <= 25; ++row) {
        const std::string text = program.rowText(row);
        // The ESC becomes one substitute and the rest of its sequence stays as plain letters, so
        // "[2J" must be readable right after it.
        hostileShown =
            hostileShown || text.find(std::string(substitute) + "[2J") != std::string::npos;
        // Two substitutes: one for the double-width character and one for the accent.
        wideShown = wideShown || text.find(std::string(substitute) + std::string(substitute) +
                                           "wide") != std::string::npos;
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(program.screen().width(row, column), 1) << row << ", " << column;
        }
    }
    EXPECT_TRUE(hostileShown);
    EXPECT_TRUE(wideShown);
    // Found at position 0, the banner was neither erased nor moved by a name.
    EXPECT_EQ(program.rowText(1).find(bannerStart), 0u);
    program.signal(SIGKILL);
}

TEST(ProgramInTerminal, ArgumentIsRefusedBeforeTheScreenIsTouched) {
    TemporaryDirectory directory;
    PtyOptions options = optionsIn(directory.path());
    options.arguments = {"--colour"};
    PtyProgram program(options);
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 2) << status->describe();
    EXPECT_NE(program.output().find("--help"), std::string::npos) << program.output();
    // Every escape sequence starts with this byte, so its absence covers colours, cursor movement
    // and clearing at once.
    EXPECT_EQ(program.output().find('\x1b'), std::string::npos) << "no control sequence was sent";
    EXPECT_TRUE(entryNames(directory.path()).empty());
}

TEST(ProgramWithoutTerminal, RefusesWithStatusTwoAndTouchesNoFile) {
    // Output goes to a pipe in both rounds. The second round gives a real terminal as input, so it
    // shows that one unsuitable stream is enough for a refusal.
    for (const StandardInput input : {StandardInput::nullDevice, StandardInput::terminal}) {
        SCOPED_TRACE(input == StandardInput::nullDevice ? "input from /dev/null"
                                                        : "output to a pipe");
        TemporaryDirectory directory;
        const PlainRun run = runWithoutTerminal(directory.path(), input);
        EXPECT_EQ(run.status.code(), 2) << run.status.describe();
        EXPECT_EQ(run.standardError, "orvantix: standard input and output must be a terminal\n");
        EXPECT_EQ(run.standardOutput, "");
        EXPECT_TRUE(entryNames(directory.path()).empty());
    }
}

}  // namespace
}  // namespace orvantix::test
