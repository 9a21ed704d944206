/*
 * Turns the console screen's cells into one string of terminal escape sequences and characters
 * that updates the terminal from what it last showed. The caller keeps a TerminalPicture between
 * frames, holding the cells, colours and cursor the terminal is believed to have, and the helpers
 * both read it to skip needless output and update it as they append. The picture is brought up to
 * date before anything is sent, so each returned string must reach the terminal whole and in
 * order. If other output disturbs the screen, forgetPicture must come before the next renderFrame.
 */
#include "platform/terminal_renderer.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <string_view>

#include "platform/text_rules.h"

namespace orvantix {

namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

// The display width the C library gives in its built-in UTF-8 locale, asked on
// this thread only so the program's own locale stays as it is. Without that
// locale only Latin-1 letters and signs count as one column.
bool takesOneColumn(char32_t ch) {
    // Created on the first call and kept for the life of the process, since this runs for many
    // characters.
    static const locale_t utf8 =
        newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (utf8 == static_cast<locale_t>(nullptr)) return ch >= 0xA0 && ch <= 0xFF;
    const locale_t previous = uselocale(utf8);
    const int width = wcwidth(static_cast<wchar_t>(ch));
    uselocale(previous);
    return width == 1;
}

void moveCursor(std::string& out, TerminalPicture& picture, int row, int column) {
    if (picture.cursorRow == row && picture.cursorColumn == column) return;
    out += escapes::controlSequenceIntroducer;
    // Omitted numbers count as 1, so row 5, column 1 needs just "5H", and the home position a bare
    // "H".
    if (row != 1 || column != 1) {
        appendNumber(out, row);
        if (column != 1) {
            out += ';';
            appendNumber(out, column);
        }
    }
    out += 'H';
    picture.cursorRow = row;
    picture.cursorColumn = column;
}

void appendColour(std::string& out, int colour, bool background, ColourMode mode) {
    if (mode == ColourMode::direct) {
        const std::uint32_t rgb = colours::paletteRgb[colour & 0x0F];
        out += background ? "48;2;" : "38;2;";
        appendNumber(out, static_cast<int>((rgb >> 16) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>((rgb >> 8) & 0xFF));
        out += ';';
        appendNumber(out, static_cast<int>(rgb & 0xFF));
        return;
    }
    // The terminal's colour numbers have red in bit 0 and blue in bit 2.
    const int ansi = ((colour & 0x01) << 2) | (colour & 0x02) | ((colour & 0x04) >> 2);
    // Bit 3 selects the bright range: foreground 9 gives 90 + 4 = 94, and background 6 gives 40 +
    // 3 = 43.
    const int base = (colour & 0x08) ? (background ? 100 : 90) : (background ? 40 : 30);
    appendNumber(out, base + ansi);
}

// One SGR with the colours that differ from those the terminal writes with.
void setColours(std::string& out, TerminalPicture& picture, int fg, int bg, ColourMode mode) {
    const bool newFg = picture.foreground != fg;
    const bool newBg = picture.background != bg;
    if (!newFg && !newBg) return;
    out += escapes::controlSequenceIntroducer;
    if (newFg) appendColour(out, fg, false, mode);
    if (newFg && newBg) out += ';';
    if (newBg) appendColour(out, bg, true, mode);
    out += 'm';
    picture.foreground = fg;
    picture.background = bg;
}

void startFullRepaint(std::string& out, TerminalPicture& picture) {
    out += escapes::resetAttributes;
    out += escapes::cursorHome;
    out += escapes::clearScreen;
    // No masked colour equals -1, so the first cell drawn sets both colours.
    picture.foreground = -1;
    picture.background = -1;
    picture.cursorRow = 1;
    picture.cursorColumn = 1;
}

}  // namespace

ColourMode colourModeFor(const char* colorterm) {
    if (colorterm == nullptr) return ColourMode::indexed;
    const std::string_view value(colorterm);
    return value == "truecolor" || value == "24bit" ? ColourMode::direct : ColourMode::indexed;
}

// Clearing the flag is enough, because the next renderFrame resets the remembered colours and
// cursor itself and rewrites every cell.
void forgetPicture(TerminalPicture& picture) { picture.known = false; }

char32_t displayedCharacter(char32_t ch) {
    if (ch == 0) return U' ';
    if (ch >= 0x20 && ch < 0x7F) return ch;
    // Control characters must not reach the terminal, where they could move the cursor or start a
    // sequence.
    if (ch < 0xA0 || ch >= invalidByteBase || (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF) {
        return substituteCharacter;
    }
    // A character of width 0 or 2 would put the real cursor out of step with the tracked column.
    return takesOneColumn(ch) ? ch : substituteCharacter;
}

std::string renderFrame(TerminalPicture& picture, const ConsoleScreen& screen, ColourMode mode) {
    std::string out;
    const bool full = !picture.known;
    if (full) startFullRepaint(out, picture);
    bool drawing = false;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            const ScreenCell& wanted = screen.cell(row, column);
            ScreenCell& shown =
                picture.cells[static_cast<std::size_t>((row - 1) * columns + column - 1)];
            // After a full repaint the remembered cells are stale, so even matching ones are
            // written.
            if (!full && wanted == shown) continue;
            if (!drawing) {
                out += escapes::autoWrapOff;
                drawing = true;
            }
            moveCursor(out, picture, row, column);
            setColours(out, picture, wanted.fg & 0x0F, wanted.bg & 0x0F, mode);
            appendCharacter(out, displayedCharacter(wanted.ch));
            shown = wanted;
            // At the last column the cursor stays put without auto-wrap, but
            // terminals differ there: place it afresh next time.
            picture.cursorColumn = column < columns ? column + 1 : 0;
            // Row 0 matches no real position, which forces moveCursor to emit a sequence.
            if (column == columns) picture.cursorRow = 0;
        }
    }
    if (drawing) out += escapes::autoWrapOn;
    const bool visible = screen.cursorVisible();
    if (visible) {
        moveCursor(out, picture, std::clamp(screen.cursorRow(), 1, rows),
                   std::clamp(screen.cursorColumn(), 1, columns));
    }
    // A full repaint cannot rely on the remembered visibility, so it states it again.
    if (full || visible != picture.cursorVisible) {
        out += visible ? escapes::showCursor : escapes::hideCursor;
    }
    picture.cursorVisible = visible;
    picture.known = true;
    return out;
}

}  // namespace orvantix
