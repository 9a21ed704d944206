#include "platform/vt/terminal_renderer.h"

#include <algorithm>
#include <string_view>

#include "platform/core/character_width.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

constexpr int rows = ConsoleScreen::rows;
constexpr int columns = ConsoleScreen::columns;

void appendNumber(std::string& out, int n) { out += std::to_string(n); }

void moveCursor(std::string& out, TerminalPicture& picture, int row, int column) {
    if (picture.cursorRow == row && picture.cursorColumn == column) return;
    out += escapes::controlSequenceIntroducer;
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
    const int base = (colour & 0x08) ? (background ? 100 : 90) : (background ? 40 : 30);
    appendNumber(out, base + ansi);
}

// Without colours, the cells on a light background are the ones that stand out
// (the banner, the caption bars, the highlighted row, the prompt): they are
// drawn in reverse video, all others in the terminal's own colours.
constexpr std::array<bool, 16> reversedWithoutColour = {
    false, false, false, false, false, false, false, true,  // black .. light grey
    false, true,  true,  true,  true,  true,  true,  true,  // dark grey .. white
};

// Reverse video on or off where it differs from what the terminal writes with;
// picture's colours hold 1 for reverse and 0 for plain.
void setReverseVideo(std::string& out, TerminalPicture& picture, int bg) {
    const int reversed = reversedWithoutColour[static_cast<std::size_t>(bg)] ? 1 : 0;
    if (picture.foreground == reversed && picture.background == reversed) return;
    out += reversed != 0 ? escapes::reverseVideoOn : escapes::reverseVideoOff;
    picture.foreground = reversed;
    picture.background = reversed;
}

// One SGR with the colours that differ from those the terminal writes with.
void setColours(std::string& out, TerminalPicture& picture, int fg, int bg, ColourMode mode) {
    if (mode == ColourMode::monochrome) {
        setReverseVideo(out, picture, bg);
        return;
    }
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
    picture.foreground = -1;
    picture.background = -1;
    picture.cursorRow = 1;
    picture.cursorColumn = 1;
}

}  // namespace

ColourMode colourModeFor(const char* colorterm, const char* noColor) {
    if (noColor != nullptr && *noColor != '\0') return ColourMode::monochrome;
    if (colorterm == nullptr) return ColourMode::indexed;
    const std::string_view value(colorterm);
    return value == "truecolor" || value == "24bit" ? ColourMode::direct : ColourMode::indexed;
}

std::optional<std::string> terminalTypeRefusal(const char* term) {
    if (term == nullptr || *term == '\0') {
        return std::string(term == nullptr ? "TERM is not set" : "TERM is empty") +
               ", so the terminal's type is not known; the screens need a terminal that "
               "moves the cursor and shows colours (such as TERM=xterm)";
    }
    if (std::string_view(term) == "dumb") {
        return "this terminal (TERM=dumb) cannot move the cursor or show colours, which the "
               "screens need; run the program in a terminal emulator or the system console";
    }
    return std::nullopt;
}

void forgetPicture(TerminalPicture& picture) { picture.known = false; }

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
            if (column == columns) picture.cursorRow = 0;
        }
    }
    if (drawing) out += escapes::autoWrapOn;
    const bool visible = screen.cursorVisible();
    if (visible) {
        moveCursor(out, picture, std::clamp(screen.cursorRow(), 1, rows),
                   std::clamp(screen.cursorColumn(), 1, columns));
    }
    if (full || visible != picture.cursorVisible) {
        out += visible ? escapes::showCursor : escapes::hideCursor;
    }
    picture.cursorVisible = visible;
    picture.known = true;
    return out;
}

}  // namespace orvantix
