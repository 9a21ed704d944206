// What the program does with terminals that cannot show its screens (TERM=dumb
// or no TERM at all) and with NO_COLOR, in a pseudo-terminal.

#include <gtest/gtest.h>
#include <signal.h>

#include <optional>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// The terminal's colour numbers of the light backgrounds: light grey and the
// bright colours but dark grey. Without colours exactly these cells are reversed.
bool isLightBackground(const CellColour& colour) {
    return !colour.isDefault && !colour.isRgb && (colour.index == 7 || colour.index >= 9);
}

// Every SGR in output: "" when each is a reset or reverse video on or off,
// else the first other one.
std::string colourSequenceIn(const std::string& output) {
    for (std::size_t at = output.find("\x1b["); at != std::string::npos;
         at = output.find("\x1b[", at + 1)) {
        const std::size_t end = output.find_first_not_of("0123456789;?", at + 2);
        if (end == std::string::npos || output[end] != 'm') continue;
        const std::string sgr = output.substr(at + 1, end - at);
        if (sgr != "[0m" && sgr != "[7m" && sgr != "[27m") return sgr;
    }
    return "";
}

TEST(TerminalType, DumbOrMissingTermIsRefusedOnStandardErrorWithStatusTwoAndTheTerminalUntouched) {
    struct Case {
        const char* what;
        std::optional<std::string> term;  // none: TERM not in the environment
        std::string named;                // in the message
    };
    const Case cases[] = {
        {"TERM=dumb", "dumb", "TERM=dumb"},
        {"TERM unset", std::nullopt, "TERM is not set"},
        {"TERM empty", "", "TERM is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string errors = directory.path() + "/errors";
        PtyOptions options;
        options.workingDirectory = directory.path();
        // Standard input and output stay on the terminal; standard error goes to a file.
        options.program = "/bin/sh";
        options.arguments = {"-c", "exec \"$0\" 2>\"$1\"", programPath(), errors};
        if (c.term) {
            options.environment = {{"TERM", *c.term}, {"COLORTERM", "truecolor"}};
        } else {
            options.removedEnvironment = {"TERM"};
        }
        PtyProgram program(options);
        ASSERT_TRUE(program.started());
        const std::optional<ExitStatus> status = program.waitForExit();
        ASSERT_TRUE(status.has_value()) << "still running";
        EXPECT_TRUE(status->exited() && status->code() == 2) << status->describe();
        const std::string message = readFile(errors);
        EXPECT_TRUE(message.starts_with("orvantix: ")) << message;
        EXPECT_TRUE(message.ends_with("\n") && message.find('\n') == message.size() - 1) << message;
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_EQ(program.output(), "") << "nothing reaches the terminal";
        const termios modes = program.modes();
        EXPECT_TRUE((modes.c_lflag & ECHO) && (modes.c_lflag & ICANON)) << "modes untouched";
    }
}

TEST(TerminalType, HelpAndVersionNeedNoTerminalType) {
    TemporaryDirectory directory;
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        PtyOptions options;
        options.workingDirectory = directory.path();
        options.arguments = {option};
        options.removedEnvironment = {"TERM"};
        PtyProgram program(options);
        const std::optional<ExitStatus> status = program.waitForExit();
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(status->code(), 0) << status->describe();
        EXPECT_TRUE(program.output().starts_with(option == std::string("--help") ? "Usage: orvantix"
                                                                                 : "orvantix "))
            << program.output();
    }
}

// The browser and the menu of one picture, as rows of cells: once in colour and
// once with the given environment.
struct ScreenCells {
    std::vector<std::string> text;
    std::vector<std::vector<CellColour>> background;
    std::vector<std::vector<CellColour>> foreground;
    std::vector<std::vector<bool>> reversed;
};

ScreenCells cellsOf(const PtyProgram& program) {
    ScreenCells cells;
    const VirtualTerminal& t = program.screen();
    for (int row = 1; row <= 25; ++row) {
        cells.text.push_back(program.rowText(row));
        cells.background.emplace_back();
        cells.foreground.emplace_back();
        cells.reversed.emplace_back();
        for (int column = 1; column <= 80; ++column) {
            cells.background.back().push_back(t.background(row, column));
            cells.foreground.back().push_back(t.foreground(row, column));
            cells.reversed.back().push_back(t.reversed(row, column));
        }
    }
    return cells;
}

struct BrowserAndMenu {
    ScreenCells browser;
    ScreenCells menu;
    std::string output;
    bool endedWithZero = false;
    std::string givenBackProblem;
};

BrowserAndMenu runThroughBrowserAndMenu(
    const TemporaryDirectory& directory,
    const std::vector<std::pair<std::string, std::string>>& environment) {
    BrowserAndMenu seen;
    PtyProgram program(optionsIn(directory.path(), environment));
    const std::string start = waitForStart(program);
    EXPECT_EQ(start, "");
    if (!start.empty()) return seen;
    EXPECT_TRUE(highlight(program, 2, "picture.bmp"));  // ".", "..", then the picture
    finishFrame(program);
    seen.browser = cellsOf(program);
    program.send(typed::enter);
    EXPECT_TRUE(waitForMenu(program));
    finishFrame(program);
    seen.menu = cellsOf(program);
    program.send(typed::esc);
    EXPECT_TRUE(waitForBrowser(program));
    seen.endedWithZero = endWithEsc(program).empty();
    seen.givenBackProblem = terminalGivenBackProblem(program);
    seen.output = program.output();
    return seen;
}

// Each cell shows the same character as in colour, in the terminal's own
// colours, reversed exactly where the coloured screen has a light background.
void expectReversedWhereLight(const ScreenCells& plain, const ScreenCells& coloured,
                              const char* screen) {
    SCOPED_TRACE(screen);
    ASSERT_EQ(plain.text.size(), 25u);
    ASSERT_EQ(coloured.text.size(), 25u);
    int mismatches = 0;
    for (std::size_t row = 0; row < 25; ++row) {
        EXPECT_EQ(plain.text[row], coloured.text[row]) << "row " << row + 1;
        for (std::size_t column = 0; column < 80 && mismatches < 5; ++column) {
            const bool light = isLightBackground(coloured.background[row][column]);
            const bool ok = plain.reversed[row][column] == light &&
                            plain.background[row][column].isDefault &&
                            plain.foreground[row][column].isDefault;
            if (!ok) {
                ++mismatches;
                ADD_FAILURE() << "cell " << row + 1 << "," << column + 1 << ": reversed "
                              << plain.reversed[row][column] << ", coloured background "
                              << coloured.background[row][column].index;
            }
        }
    }
}

TEST(NoColor, ScreensHaveNoColourAndShowTheBannerBarsAndHighlightInReverseVideo) {
    TemporaryDirectory directory;
    ASSERT_TRUE(writeFile("picture.bmp", buildBitmap24(2, 2, {})));
    const BrowserAndMenu coloured = runThroughBrowserAndMenu(directory, {});
    ASSERT_FALSE(coloured.browser.text.empty());
    // The screens this checks have light rows to reverse: the banner, on white.
    ASSERT_TRUE(isLightBackground(coloured.browser.background[0][0]));

    for (const auto& environment : std::vector<std::vector<std::pair<std::string, std::string>>>{
             {{"NO_COLOR", "1"}}, {{"NO_COLOR", "yes"}, {"COLORTERM", "truecolor"}}}) {
        SCOPED_TRACE(environment.size() == 1 ? "NO_COLOR=1" : "NO_COLOR=yes COLORTERM=truecolor");
        const BrowserAndMenu plain = runThroughBrowserAndMenu(directory, environment);
        ASSERT_FALSE(plain.browser.text.empty());
        EXPECT_EQ(colourSequenceIn(plain.output), "") << "a colour was sent";
        expectReversedWhereLight(plain.browser, coloured.browser, "browser");
        expectReversedWhereLight(plain.menu, coloured.menu, "menu");
        for (int column = 0; column < 80; ++column)
            EXPECT_TRUE(plain.browser.reversed[0][column]) << "banner, column " << column + 1;
        EXPECT_FALSE(plain.browser.reversed[20][0]) << "the list's body stays plain";
        EXPECT_TRUE(plain.endedWithZero);
        EXPECT_EQ(plain.givenBackProblem, "");
    }
}

TEST(NoColor, EmptyNoColorKeepsTheColours) {
    TemporaryDirectory directory;
    PtyProgram program(optionsIn(directory.path(), {{"NO_COLOR", ""}}));
    ASSERT_EQ(waitForStart(program), "");
    EXPECT_EQ(program.screen().background(1, 80), indexedColour(15));
    EXPECT_FALSE(program.screen().reversed(1, 80));
    program.signal(SIGKILL);
}

}  // namespace
}  // namespace orvantix::test
