#pragma once
// One moment of the 80 x 25 console as an SVG picture: every cell's character
// and colours exactly as the screen model holds them, in the classic palette.

#include <array>
#include <string>
#include <string_view>

#include "platform/core/console_screen.h"

namespace orvantix {

// A copy of the screen's cells and cursor, taken while the program waits.
struct ScreenPicture {
    std::array<ScreenCell, ConsoleScreen::rows * ConsoleScreen::columns> cells{};
    int cursorRow = 1;
    int cursorColumn = 1;
    bool cursorVisible = false;
};

constexpr int svgCellWidth = 10;
constexpr int svgCellHeight = 20;
constexpr int svgFontSize = 16;
constexpr int svgBaseline = 15;  // from the top of a cell

ScreenPicture pictureOf(const ConsoleScreen& screen);

// The picture as a standalone SVG document. Backgrounds are one rectangle per
// run of equal colour in a row; text is one element per run of non-blank cells
// of equal colour, each character placed at its own cell, shown as a terminal
// shows it (NUL blank, controls and wide characters as U+FFFD). A visible
// cursor is an underline in its cell's colour. title describes the picture.
std::string renderSvg(const ScreenPicture& picture, std::string_view title);

}  // namespace orvantix
