// The whole program in a pseudo-terminal: browsing into a sub-directory and
// converting one picture in each format, with the cells and colours the
// terminal shows on the browser, the menu and the result screen, and the
// bytes of the table on disk.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/console_codes.h"
#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// The palette as the terminal receives it when it takes direct colours.
CellColour palette(int colour) { return rgbColour(colours::paletteRgb[colour]); }

// Rows and columns count from 1. The text is only a view, so a string built inside the braces of
// an expectCells call lives just until that call ends; a check kept in a variable needs text that
// outlives it.
struct ScreenCheck {
    int row;
    int column;
    std::string_view text;
    // Both colours are indexes into the console's palette, which palette() turns into the direct
    // colours the terminal holds.
    int fg;
    int bg;
};

// Every character of text stands at row, column on in the given colours.
void expectCells(const PtyProgram& program, const ScreenCheck& check) {
    const std::string row = program.rowText(check.row);
    // Column 1 is offset 0. The offset counts bytes, so it meets the right cell only while every
    // character before it takes one byte.
    EXPECT_EQ(row.substr(static_cast<std::size_t>(check.column - 1), check.text.size()), check.text)
        << "row " << check.row << ": '" << row << "'";
    for (std::size_t i = 0; i < check.text.size(); ++i) {
        const int column = check.column + static_cast<int>(i);
        EXPECT_EQ(program.screen().foreground(check.row, column), palette(check.fg))
            << "foreground at " << check.row << "," << column;
        EXPECT_EQ(program.screen().background(check.row, column), palette(check.bg))
            << "background at " << check.row << "," << column;
    }
}

// The last line gets its CR LF too, and an empty entry becomes a blank line, so the result can be
// compared with a whole file byte for byte.
std::string crlfLines(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const std::string_view line : lines) text += std::string(line) + "\r\n";
    return text;
}

const std::string ruleLine = "'" + std::string(81, '#');

struct FormatCase {
    int format;
    std::string destination;
    // The name is centred on 80 columns: 15 characters leave 65, half of that rounded down is 32,
    // so the name starts in column 33.
    int destinationColumn;
    std::string table;
    // Counts the values of the data lines, not the size of the text file: 2 for the dimensions
    // plus 2 per pixel in formats 1 and 2 gives 6, and 2 plus 3 per run in format 3 gives 8.
    std::string count;
};

TEST(ConversionInTerminal, BrowsesIntoADirectoryAndConvertsAPictureInEachFormat) {
    // Must come before the relative paths below, which land inside it because the test runs in
    // this directory.
    TemporaryDirectory top;
    makeDirectory("pictures");
    writeFile("pictures/logo.bmp", buildBitmap24(2, 1, {Rgb{255, 0, 0}, Rgb{255, 255, 255}}));

    // Red becomes 63488 (0xF800) in 16 bits and white 65535. Format 2 splits each word into high
    // and low byte, so 63488 gives 248, 0. Format 3 adds a run count, which is 0 for a pixel that
    // is not repeated.
    const FormatCase cases[] = {
        {1, "logo.bmp_16.txt", 33,
         crlfLines({ruleLine, "bildname:     'originalname: logo.bmp",
                    "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: 2x1", "", "data 2, 1",
                    "data 63488%, 65535%", "'End of Bitmap", ruleLine}),
         "6 bytes written"},
        {2, "logo.bmp.txt", 35,
         crlfLines({ruleLine, "bildname:     'originalname: logo.bmp",
                    "'Konvertiertes Bitmap - Aufloesung: 2x1", "", "data 2, 1",
                    "data 248, 0, 255, 255", "'End of Bitmap", ruleLine}),
         "6 bytes written"},
        {3, "logo.bmp_RLE.txt", 33,
         crlfLines({ruleLine, "bildname:     'originalname: logo.bmp",
                    "'In RLE Konvertiertes Bitmap - Aufloesung: 2x1",
                    "'Datenformat: HighByte, LowByte, Run Count", "", "data 2, 1",
                    "data 248, 0, 0, 255, 255, 0", "'End of Bitmap", ruleLine}),
         "8 bytes written"},
    };

    // Without this variable the colours would not arrive as the direct values that palette()
    // expects.
    PtyProgram program(optionsIn(top.path(), {{"COLORTERM", "truecolor"}}));
    ASSERT_EQ(waitForStart(program), "");

    // ".", ".." and pictures: the third entry is the sub-directory.
    ASSERT_TRUE(highlight(program, 2, "/pictures")) << screenDump(program);
    program.send(typed::enter);
    ASSERT_TRUE(waitForPath(program, top.path() + "/pictures")) << screenDump(program);
    ASSERT_TRUE(highlight(program, 2, "/logo.bmp")) << screenDump(program);
    // The waits above look at single rows, so the rest of the frame has to arrive before cells
    // elsewhere are compared.
    finishFrame(program);
    expectCells(program, {4, 5, ".", colours::lightCyan, colours::blue});
    expectCells(program, {6, 5, "logo.bmp", colours::green, colours::yellow});
    // The width starts in column 63, the height in 70 and the bit count in 77; the padding blanks
    // carry the highlight's colours as well.
    expectCells(program, {6, 63, "2  ", colours::green, colours::yellow});
    expectCells(program, {6, 67, " x 1  ", colours::green, colours::yellow});
    expectCells(program, {6, 74, " x 24", colours::green, colours::yellow});
    expectCells(program, {24, 1, std::string(80, '='), colours::lightRed, colours::white});

    // Each round starts and ends in the browser with logo.bmp highlighted. The waits are
    // assertions because a round that stops halfway would send the next keys to the wrong screen.
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.destination);
        program.send(typed::enter);
        ASSERT_TRUE(waitForMenu(program)) << screenDump(program);
        finishFrame(program);
        expectCells(program, {2, 1, shown::menuHeader, colours::lightMagenta, colours::white});
        expectCells(program, {8, 37, "logo.bmp", colours::lightGreen, colours::blue});
        expectCells(program, {20, 29, shown::prompt, colours::blue, colours::lightCyan});
        EXPECT_TRUE(program.screen().cursorVisible());
        EXPECT_EQ(program.screen().cursorRow(), 20);
        EXPECT_EQ(program.screen().cursorColumn(), 52);

        // The digit alone starts the conversion; no Enter follows it.
        program.send(std::to_string(c.format));
        ASSERT_TRUE(program.waitFor([&] {
            return program.rowText(16).find(shown::done) != std::string::npos;
        })) << screenDump(program);
        // Row 18 is checked below, and seeing the message on row 16 does not show that it has been
        // drawn yet.
        finishFrame(program);
        expectCells(program,
                    {11, c.destinationColumn, c.destination, colours::yellow, colours::black});
        expectCells(program, {15, 24, "0%" + std::string(28, '=') + ">100%", colours::lightRed,
                              colours::black});
        expectCells(program, {16, 35, shown::done, colours::white, colours::lightRed});
        expectCells(program, {18, 32, c.count, colours::lightRed, colours::white});
        EXPECT_EQ(readFile("pictures/" + c.destination), c.table);

        // A key no screen acts on ends the result's pause; the browser comes
        // back with the picture still highlighted.
        program.send(typed::left);
        ASSERT_TRUE(waitForStatus(program, "/logo.bmp")) << screenDump(program);
        ASSERT_TRUE(program.waitForText(2, shown::browserHeader)) << screenDump(program);
    }
    // Checked after all three conversions, so a temporary left by any of them shows up here by
    // name.
    EXPECT_EQ(temporariesIn(top.path() + "/pictures"), std::vector<std::string>{});
    EXPECT_EQ(endWithEsc(program), "");
}

}  // namespace
}  // namespace orvantix::test
