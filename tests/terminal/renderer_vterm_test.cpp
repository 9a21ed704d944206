// The renderer's frames fed into a terminal emulator: after every frame the
// terminal shows exactly the model, whatever the model went through.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/core/scripted_device.h"
#include "platform/vt/terminal_renderer.h"
#include "pty_harness.h"

namespace orvantix::test {
namespace {

// The terminal's palette index for each of the model's colours (red and blue
// swap places between the two numberings).
constexpr int terminalIndex[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// Texts that exercise every kind of cell: plain, controls, invalid bytes, wide
// and zero-width characters, NULs, and lines that wrap or scroll.
const std::vector<std::string>& sampleTexts() {
    // The text with a NUL is built with its length, 3, because a plain literal would end at the
    // NUL and leave only "a".
    static const std::vector<std::string> texts = {
        "Hello",
        std::string(80, '='),
        std::string("a\0b", 3),
        "\x1b[2J",
        "\x07\x08\t",
        "\x7f\xc2\x9b",
        "\xff\xfe",
        "\xe4\xb8\xad\xe6\x96\x87",
        "e\xcc\x81",
        "\xc3\xa9t\xc3\xa9",
        "\xe2\x94\x80\xe2\x94\x82",
        "\r\n",
        "\n",
        "line\r\nnext",
        std::string(79, 'x'),
        "\xf0\x9f\x98\x80",
    };
    return texts;
}

// Draws one of eight numbers: 0 to 4 each pick one action, and 5 to 7 all fall to the default, so
// three steps in eight print.
void applyRandomStep(ConsoleScreen& screen, std::mt19937& random) {
    // Gives 0 to n - 1; n must be above zero.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    switch (pick(8)) {
        case 0:
            screen.setColor(pick(16), pick(16));
            break;
        case 1:
            screen.locate(pick(27), pick(82));
            break;  // 0 and out-of-range included
        case 2:
            screen.setCursorVisible(pick(2) == 0);
            break;
        case 3:
            screen.newLine();
            break;
        case 4:
            // One in ten of this case's turns, so about one step in 80 clears and text has time to
            // pile up and scroll.
            if (pick(10) == 0) screen.clear();
            break;
        default:
            screen.print(sampleTexts()[static_cast<std::size_t>(
                pick(static_cast<int>(sampleTexts().size())))]);
    }
}

// Compares cell by cell with checks that do not stop the test, so the caller has to look for a
// failure itself.
void expectTerminalShows(const VirtualTerminal& terminal, const ConsoleScreen& screen,
                         ColourMode mode, int step) {
    int mismatches = 0;
    for (int row = 1; row <= ConsoleScreen::rows; ++row) {
        for (int column = 1; column <= ConsoleScreen::columns; ++column) {
            const ScreenCell& cell = screen.cell(row, column);
            const char32_t shown = terminal.character(row, column);
            const CellColour fg = terminal.foreground(row, column);
            const CellColour bg = terminal.background(row, column);
            // In indexed mode the model's number goes through terminalIndex: model colour 1 is
            // expected as terminal colour 4, and 4 as 1.
            const CellColour wantedFg = mode == ColourMode::direct
                                            ? rgbColour(colours::paletteRgb[cell.fg])
                                            : indexedColour(terminalIndex[cell.fg]);
            const CellColour wantedBg = mode == ColourMode::direct
                                            ? rgbColour(colours::paletteRgb[cell.bg])
                                            : indexedColour(terminalIndex[cell.bg]);
            // A terminal cell that holds no character reads as 0 and counts as a space. The width
            // must be 1 even where a wide character was printed, or the columns after it would
            // shift.
            const bool same = (shown == 0 ? U' ' : shown) == displayedCharacter(cell.ch) &&
                              terminal.width(row, column) == 1 && fg == wantedFg && bg == wantedBg;
            // The count rises only for a wrong cell, and the first three are reported, so a frame
            // that is wrong all over does not flood the log.
            if (!same && ++mismatches <= 3) {
                ADD_FAILURE() << "step " << step << ": cell " << row << ", " << column
                              << " shows U+" << std::hex << static_cast<unsigned>(shown)
                              << " for U+" << static_cast<unsigned>(cell.ch);
            }
        }
    }
    EXPECT_EQ(terminal.cursorVisible(), screen.cursorVisible()) << "step " << step;
    // A hidden cursor's position cannot be seen, so it may differ from the model's.
    if (screen.cursorVisible()) {
        EXPECT_EQ(terminal.cursorRow(), screen.cursorRow()) << "step " << step;
        EXPECT_EQ(terminal.cursorColumn(), screen.cursorColumn()) << "step " << step;
    }
    // The model may scroll, but the terminal itself must not push a line off its top.
    EXPECT_EQ(terminal.linesScrolledOff(), 0) << "step " << step;
}

// The picture is carried from frame to frame and must stay in step with what the terminal holds.
void runRandomScreens(ColourMode mode, unsigned seed) {
    ScriptedDevice device;
    ConsoleScreen screen(device);
    VirtualTerminal terminal(ConsoleScreen::rows, ConsoleScreen::columns);
    TerminalPicture picture;
    std::mt19937 random(seed);
    for (int step = 0; step < 400; ++step) {
        // One to six changes go into a single frame, so changes that overwrite each other are
        // covered too.
        const int changes = 1 + static_cast<int>(random() % 6);
        for (int i = 0; i < changes; ++i) applyRandomStep(screen, random);
        if (random() % 40 == 0) {
            // The terminal lost what it showed (a resize, a resume): a full repaint follows.
            terminal.feed("\x1b[0m\x1b[44m\x1b[2J\x1b[5;5Hnoise");
            // Goes with the noise fed above: if the picture were kept, the next frame would build
            // on cells the terminal no longer shows.
            forgetPicture(picture);
        }
        terminal.feed(renderFrame(picture, screen, mode));
        expectTerminalShows(terminal, screen, mode, step);
        // Stops at the first wrong frame. The failure belongs to the whole test, so any later seed
        // also ends after its first frame.
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(RendererInTerminal, TerminalShowsTheModelAfterEveryFrameWithSixteenColours) {
    // Every seed starts with a fresh screen, terminal and picture.
    for (const unsigned seed : {1u, 2u, 3u}) runRandomScreens(ColourMode::indexed, seed);
}

TEST(RendererInTerminal, TerminalShowsTheModelAfterEveryFrameWithDirectColours) {
    for (const unsigned seed : {4u, 5u}) runRandomScreens(ColourMode::direct, seed);
}

}  // namespace
}  // namespace orvantix::test
