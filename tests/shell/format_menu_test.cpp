// The output format menu and the centring step on the console model.

#include "shell/format_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/text_rules.h"
#include "shell/screen_parts.h"
#include "support/program_fixture.h"
#include "support/row_text.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// Builds the text by appending, so zero or negative times gives an empty string. The piece may be
// multi-byte: seven copies of the two-byte character used below are 14 bytes but only 7 columns
// wide.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// The expected lead is (width - length) / 2 in characters, with halves going to the even neighbour
// and never below 0. After text that stays on row 5 the cursor stands at lead + length + 1, as 38
// + 5 + 1 = 44 for "12345". Text that reaches column 80 moves it to column 1 of row 6.
TEST(PrintCentred, LeadsWithNulsRoundedHalfToEven) {
    struct Case {
        std::string text;
        int width;
        int lead;           // NUL cells before the text
        std::string shown;  // what follows them
        int cursorRow;      // after the print, started at row 5
        int cursorColumn;
    };
    const std::string seventy9(79, 'x');
    const std::string eighty(80, 'y');
    const std::string hundred = std::string(20, 'a') + std::string(80, 'b');
    const Case cases[] = {
        {"12345", 80, 38, "12345", 5, 44},                           // 37.5 gives 38
        {"1234567", 80, 36, "1234567", 5, 44},                       // 36.5 gives 36
        {seventy9, 80, 0, seventy9, 5, 80},                          // 0.5 gives 0
        {std::string(77, 'z'), 80, 2, std::string(77, 'z'), 5, 80},  // 1.5 gives 2
        {eighty, 80, 0, eighty, 6, 1},                               // fills the row
        {hundred, 80, 0, std::string(80, 'b'), 6, 1},                // the last 80 characters
        {"logo.bmp", 73, 32, "logo.bmp", 5, 41},                     // 32.5 gives 32
        {"logo.bmp", 76, 34, "logo.bmp", 5, 43},
        {"logo.bmp", 72, 32, "logo.bmp", 5, 41},
        {repeated("\xC3\xA4", 7), 80, 36, repeated("\xC3\xA4", 7), 5, 44},  // characters, not bytes
        {"", 80, 40, "", 5, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << textLength(c.text) << " characters in " << c.width);
        ProgramFixture f;
        // Background 0 marks cells the print never reached. The lead is printed on background 1
        // and the text on 4, so the three regions can be told apart below.
        f.screen.setColor(7, 0);
        f.screen.clear();
        f.screen.locate(5, 1);
        printCentred(f.screen, c.text, c.width, 14, 1, 12, 4);
        const ScreenShot s = f.now();
        // NUL cells are read back as '#', so a lead made of ordinary blanks would fail here.
        EXPECT_EQ(s.text(5, 1, c.lead, '#'), std::string(static_cast<std::size_t>(c.lead), '#'));
        EXPECT_EQ(s.text(5, c.lead + 1, static_cast<int>(textLength(c.shown))), c.shown);
        for (int column = 1; column <= c.lead; ++column) EXPECT_EQ(s.cell(5, column).bg, 1);
        // With empty text, column lead + 1 is an untouched cell and has no text colour to check.
        if (!c.shown.empty()) {
            EXPECT_EQ(s.cell(5, c.lead + 1).fg, 12);
            EXPECT_EQ(s.cell(5, c.lead + 1).bg, 4);
        }
        EXPECT_EQ(s.cursorRow, c.cursorRow);
        EXPECT_EQ(s.cursorColumn, c.cursorColumn);
        // Nothing beyond the text is touched.
        const int end = c.lead + static_cast<int>(textLength(c.shown));
        for (int column = end + 1; column <= 80; ++column) EXPECT_EQ(s.cell(5, column).bg, 0);
    }
}

// The menu for logo.bmp in the scratch directory, waiting for its key.
TEST(FormatMenuScreen, DrawsEveryRowWithItsColours) {
    // Creating the scratch directory also makes it the current one. The menu's path row depends on
    // that, as the state is given only a file name.
    const TemporaryDirectory dir;
    ProgramFixture f;
    f.state.selectedName = "logo.bmp";
    // The cursor starts hidden so that the visibility check at the end proves the menu itself
    // switches it on.
    f.screen.setCursorVisible(false);
    f.recordFrames();
    // No keys are scripted, so the first read gets Esc and the menu returns no format. The single
    // recorded frame is the finished menu at that wait.
    EXPECT_EQ(chooseOutputFormat(f.state), std::nullopt);
    ASSERT_EQ(f.frames.size(), 1u);
    const ScreenShot& s = f.frames.front();
    const auto pathLength = static_cast<int>(textLength(dir.path()));
    // Repeats the rounding that the PrintCentred cases pin down, since the path length varies
    // between machines: 37 characters give 21.5 and so 22, while 35 give 22.5 and also 22.
    const int pathLead = static_cast<int>(roundHalfEven((80 - pathLength) / 2.0L));

    EXPECT_EQ(s.rowText(1), std::string(titleBanner));
    EXPECT_EQ(s.colourRuns(1), "1-80 12/15");
    EXPECT_EQ(s.rowText(2),
              "============== Choose number of outputformat - (ESC for Filemenu) ==============");
    EXPECT_EQ(s.colourRuns(2), "1-80 13/15");
    EXPECT_EQ(s.rowText(3), std::string(80, ' '));
    EXPECT_EQ(s.colourRuns(3), "1-80 14/1");
    EXPECT_EQ(s.rowText(4), padded(std::string(23, ' ') + "Source and Destination Directory:"));
    // Each run reads as columns, then foreground/background. The heading's colours continue to
    // column 80 after its text, unlike the path on row 5, where the rest of the row falls back to
    // 14/1.
    EXPECT_EQ(s.colourRuns(4), "1-23 1/9, 24-80 12/9");
    EXPECT_EQ(s.rowText(5, '#'),
              padded(std::string(static_cast<std::size_t>(pathLead), '#') + dir.path()));
    EXPECT_EQ(s.nulRuns(5), "1-" + std::to_string(pathLead));
    EXPECT_EQ(s.colourRuns(5), "1-" + std::to_string(pathLead) + " 14/1, " +
                                   std::to_string(pathLead + 1) + "-" +
                                   std::to_string(pathLead + pathLength) + " 12/1, " +
                                   std::to_string(pathLead + pathLength + 1) + "-80 14/1");
    EXPECT_EQ(s.colourRuns(6), "1-80 14/1");
    EXPECT_EQ(s.rowText(7), padded(std::string(34, ' ') + "Sourcefile:"));
    EXPECT_EQ(s.colourRuns(7), "1-34 14/9, 35-80 10/9");
    EXPECT_EQ(s.rowText(8, '#'), padded(std::string(36, '#') + "logo.bmp"));
    EXPECT_EQ(s.colourRuns(8), "1-36 14/1, 37-44 10/1, 45-80 14/1");
    EXPECT_EQ(s.colourRuns(9), "1-80 14/1");

    const std::vector<std::string> entries = {
        "             1. Bascom Data 16 Bit RAW (16bit Blocks)",
        "             2. Bascom Data  8 Bit RAW (HighByte / LowByte",
        "             3. Bascom Data  8 BIT RLE (HighByte / LowByte / Run Count)",
        "             4. ",
        "             5. Assembler Sourcecode RAW Data",
        "             6. Assembler Sourcecode RLE Data",
        "             7. ",
        "             8. ",
    };
    for (int i = 0; i < 8; ++i) {
        const int row = 10 + i;
        SCOPED_TRACE(row);
        EXPECT_EQ(s.rowText(row), padded(entries[static_cast<std::size_t>(i)]));
        const auto length = entries[static_cast<std::size_t>(i)].size();
        // Entries 1 to 3, the ones that return a format, have the menu colour across the row. The
        // others are in 6/1 for exactly their printed length, trailing blank included: "4. " after
        // 13 blanks is 16 cells, so the run is 1-16 and the rest starts at 17.
        EXPECT_EQ(s.colourRuns(row), i < 3 ? std::string("1-80 14/1")
                                           : "1-" + std::to_string(length) + " 6/1, " +
                                                 std::to_string(length + 1) + "-80 14/1");
    }
    EXPECT_EQ(s.colourRuns(18), "1-80 14/1");
    EXPECT_EQ(s.colourRuns(19), "1-80 14/1");
    EXPECT_EQ(s.rowText(20), padded(std::string(28, ' ') + "Please choose a number:"));
    // The 28 blanks before the prompt still have the 6/1 of the last entries. The prompt's 23
    // characters end at column 51, which puts the cursor, and later the echoed digit, at column
    // 52.
    EXPECT_EQ(s.colourRuns(20), "1-28 6/1, 29-51 1/11, 52-80 14/1");
    for (int row = 21; row <= 25; ++row) EXPECT_TRUE(s.rowIs(row, 14, 1)) << row;
    EXPECT_EQ(s.cursorRow, 20);
    EXPECT_EQ(s.cursorColumn, 52);
    EXPECT_TRUE(s.cursorVisible);
}

TEST(FormatMenuKeys, DigitsOneToThreeEchoPauseAndReturn) {
    for (const char digit : {'1', '2', '3'}) {
        SCOPED_TRACE(digit);
        const TemporaryDirectory dir;
        ProgramFixture f;
        f.state.selectedName = "logo.bmp";
        f.type(digit);
        f.type(keys::escape);  // would be read by a second menu; must stay unread
        EXPECT_EQ(chooseOutputFormat(f.state), formatOfMenuEntry(digit - '0'));
        const ScreenShot s = f.now();
        EXPECT_EQ(s.text(20, 52, 1), std::string(1, digit));
        EXPECT_EQ(s.cell(20, 52).fg, 1);
        EXPECT_EQ(s.cell(20, 52).bg, 11);
        // The echo is followed by a line end, so the cursor leaves the prompt row.
        EXPECT_EQ(s.cursorRow, 21);
        EXPECT_EQ(s.cursorColumn, 1);
        EXPECT_EQ(f.device.nowMs(), 500);
        // An unread key may sit in the screen's queue or still in the device, so both are counted.
        // A total of 1 means the digit was consumed and the Esc was not.
        EXPECT_EQ(f.screen.queuedKeys() + f.device.keysPending(), 1u);
    }
}

TEST(FormatMenuKeys, EscapeReturnsAtOnceWithoutEcho) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    f.type({keys::escape, '1'});
    EXPECT_EQ(chooseOutputFormat(f.state), std::nullopt);
    // The clock has not moved, so Esc skips the 500 ms pause that follows an echoed digit.
    EXPECT_EQ(f.device.nowMs(), 0);
    EXPECT_EQ(f.now().text(20, 52, 1), " ");
    EXPECT_EQ(f.now().cursorColumn, 52);
    EXPECT_EQ(f.screen.queuedKeys() + f.device.keysPending(), 1u);
}

TEST(FormatMenuKeys, IgnoresEveryOtherKeyWithoutATrace) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    f.state.selectedName = "logo.bmp";
    f.recordFrames();
    // '0' and '9' lie just outside the menu's digits. 256 + '1' has the low byte of '1' but is a
    // different key code, so comparing only the low byte would wrongly choose entry 1. The final
    // '2' ends the loop.
    f.type({'0', '9', 'a', 'Z', keys::enter, keys::up, keys::down, keys::f1 + 4 * 256, keys::left,
            keys::pageDown, keys::tab, ' ', keys::otherCharacter, 256 + '1', '2'});
    EXPECT_EQ(chooseOutputFormat(f.state), OutputFormat::bytePairs);
    // One wait per key read; the screen stays the drawn menu until the echo.
    ASSERT_EQ(f.frames.size(), 16u);
    // Fifteen keys give fifteen waits, frames 0 to 14, and frame 15 is the pause after the echo.
    // Comparing whole cell arrays catches a stray echo or colour change anywhere on the screen.
    for (std::size_t i = 1; i < 15; ++i) {
        EXPECT_EQ(f.frames[i].cells, f.frames[0].cells) << "key " << i;
        EXPECT_EQ(f.frames[i].cursorColumn, 52);
    }
    EXPECT_EQ(f.now().text(20, 52, 1), "2");
    EXPECT_EQ(f.device.nowMs(), 500);
}

TEST(FormatMenuKeys, FourToEightAnswerNotAvailableAndDrawTheMenuAgain) {
    for (const char digit : {'4', '5', '6', '7', '8'}) {
        SCOPED_TRACE(digit);
        const TemporaryDirectory dir;
        ProgramFixture f;
        f.state.selectedName = "logo.bmp";
        f.recordFrames();
        f.type(digit);
        // The empty result comes from the Esc read by the second menu once the script has run out,
        // not from the digit itself.
        EXPECT_EQ(chooseOutputFormat(f.state), std::nullopt);
        // Frames: the menu, the echo's pause, the message's pause, the menu again.
        ASSERT_EQ(f.frames.size(), 4u);
        const ScreenShot& message = f.frames[2];
        EXPECT_EQ(message.atMs, 500);
        EXPECT_EQ(message.text(20, 52, 1), std::string(1, digit));
        EXPECT_EQ(message.rowText(24),
                  padded(std::string(16, ' ') + "function is not available now - coming soon !!!"));
        EXPECT_EQ(message.colourRuns(24), "1-16 14/1, 17-63 12/14, 64-80 14/1");
        EXPECT_EQ(message.cursorRow, 25);
        EXPECT_EQ(message.cursorColumn, 1);
        const ScreenShot& again = f.frames[3];
        // The message appears at 500 and stays for 1000 ms when no key interrupts it.
        EXPECT_EQ(again.atMs, 1500);
        // The redraw has to remove both the echoed digit and the message on row 24 to match the
        // first frame.
        EXPECT_EQ(again.cells, f.frames[0].cells);
        EXPECT_EQ(again.cursorColumn, 52);
    }
}

// The key that cuts the message short must stay in the queue. If the pause swallowed it, the next
// read would get Esc and no format would be returned. If it did not end the pause, the clock would
// reach 1500 + 500 = 2000.
TEST(FormatMenuKeys, AKeyDuringTheMessageEndsItsPauseAndIsReadNext) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    f.type('5');
    f.keyAt(800, '3');
    EXPECT_EQ(chooseOutputFormat(f.state), OutputFormat::runTriples);
    // 500 ms echo pause, the message cut short at 800, then 500 ms for the "3".
    EXPECT_EQ(f.device.nowMs(), 1300);
}

// The 100-character name shows its last 80 and fills row 8, so the cursor is already on row 9 when
// the line ends. Everything below moves down by one: entry 1 from row 10 to 11, the prompt from 20
// to 21 and the message from 24 to 25.
TEST(FormatMenuScreen, LongNamesFillTheirRowsAndPushTheRestDown) {
    const TemporaryDirectory dir;
    ProgramFixture f;
    f.state.selectedName = std::string(20, 'a') + std::string(80, 'n');
    f.type('4');
    f.recordFrames();
    EXPECT_EQ(chooseOutputFormat(f.state), std::nullopt);
    const ScreenShot& menu = f.frames.front();
    EXPECT_EQ(menu.rowText(8), std::string(80, 'n'));
    EXPECT_EQ(menu.colourRuns(8), "1-80 10/1");
    EXPECT_EQ(menu.rowText(11), padded("             1. Bascom Data 16 Bit RAW (16bit Blocks)"));
    EXPECT_EQ(menu.rowText(21), padded(std::string(28, ' ') + "Please choose a number:"));
    EXPECT_EQ(menu.cursorRow, 21);
    EXPECT_EQ(menu.cursorColumn, 52);
    // Printed on row 25, the message's line end scrolls the screen once: the
    // banner leaves and the new bottom row comes in the message's colours.
    const ScreenShot& message = f.frames[2];
    EXPECT_EQ(message.rowText(24),
              padded(std::string(16, ' ') + "function is not available now - coming soon !!!"));
    EXPECT_TRUE(message.rowIs(25, 12, 14));
    EXPECT_EQ(message.rowText(1),
              "============== Choose number of outputformat - (ESC for Filemenu) ==============");
    // The digit was echoed on row 21 beside the shifted prompt, and the scroll has lifted it to
    // row 20.
    EXPECT_EQ(message.text(20, 52, 1), "4");
}

}  // namespace
}  // namespace orvantix::test
