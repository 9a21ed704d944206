#pragma once
// Builds the bytes that bring a terminal from what it shows to what the console
// model holds: changed cells only, cursor moves and colour changes only where
// needed. Pure: the caller writes the bytes.

#include <array>
#include <optional>
#include <string>

#include "platform/core/character_width.h"
#include "platform/core/console_screen.h"

namespace orvantix {

enum class ColourMode : std::uint8_t {
    indexed,     // SGR 30-37/90-97 and 40-47/100-107: the terminal's own 16 colours
    direct,      // SGR 38;2 and 48;2 with the classic palette as RGB
    monochrome,  // no colours: reverse video (SGR 7) on light backgrounds, else plain
};

// What the terminal shows, as far as the renderer has put it there.
struct TerminalPicture {
    std::array<ScreenCell, ConsoleScreen::rows * ConsoleScreen::columns> cells{};
    bool known = false;  // false: the next frame repaints everything
    bool cursorVisible = true;
    int cursorRow = 0;  // where the terminal's cursor stands; 0 when not known
    int cursorColumn = 0;
    int foreground = -1;  // the colours the terminal writes with; -1 when not known
    int background = -1;
};

// The colours the environment asks for: none when NO_COLOR is set to anything
// but the empty text, as that convention has it, whatever COLORTERM says; else
// direct colour when COLORTERM is "truecolor" or "24bit"; else the 16 indexed
// colours. A null pointer is an unset variable.
ColourMode colourModeFor(const char* colorterm, const char* noColor);

// Why a terminal of type TERM cannot show the screens (TERM unset, empty or
// "dumb": no cursor movement or colours to rely on); none when it can.
std::optional<std::string> terminalTypeRefusal(const char* term);

// Makes the next frame a full repaint: after start-up, a resume or a resize,
// when the terminal may show anything.
void forgetPicture(TerminalPicture& picture);

// The bytes that make the terminal show screen, and picture updated to match.
// Empty when nothing changed. Only printable UTF-8 text reaches the terminal
// from a cell; auto-wrap is off while cells are drawn, so the bottom-right cell
// never scrolls.
std::string renderFrame(TerminalPicture& picture, const ConsoleScreen& screen, ColourMode mode);

}  // namespace orvantix
