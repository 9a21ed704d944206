#pragma once
// What a Windows console's cells must hold to show the console model: one
// UTF-16 unit and an attribute word (foreground | background << 4, the
// model's own colours) per cell, and which rows changed since the last frame,
// so only those are written. Pure, so it is tested on every build.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/core/console_screen.h"

namespace orvantix::win32 {

struct ConsoleCell {
    char16_t ch = u' ';
    std::uint16_t attributes = 0;
    bool operator==(const ConsoleCell&) const = default;
};

// The unit a cell shows: a blank for NUL, U+FFFD for controls, invalid bytes
// and every character that does not take exactly one cell.
char16_t cellCharacter(char32_t ch);
ConsoleCell consoleCellOf(const ScreenCell& cell);

// The console's cells as the backend last wrote them.
struct ConsoleFrame {
    std::array<ConsoleCell, ConsoleScreen::rows * ConsoleScreen::columns> cells{};
    bool known = false;  // false: the next frame writes every row
};

// Rows counted from 0.
struct RowRun {
    int first = 0;
    int count = 0;
    bool operator==(const RowRun&) const = default;
};

// Brings frame up to screen and returns the runs of rows that changed, in
// order; every row as one run when the frame was not known.
std::vector<RowRun> updateFrame(ConsoleFrame& frame, const ConsoleScreen& screen);

}  // namespace orvantix::win32
