#pragma once
// Key codes, colours and terminal escape sequences of the console, in one place.

#include <cstdint>
#include <string_view>

namespace orvantix {

// The integer a key read returns: a character's code for keys that produce one,
// scan code x 256 + 255 for keys that do not.
using KeyCode = std::int32_t;

constexpr KeyCode scanKey(int scanCode) { return scanCode * 256 + 255; }

namespace keys {
constexpr KeyCode enter = 13;
constexpr KeyCode escape = 27;
constexpr KeyCode backspace = 8;
constexpr KeyCode tab = 9;
constexpr KeyCode digit0 = '0';
constexpr KeyCode digit1 = '1';
constexpr KeyCode digit9 = '9';

constexpr KeyCode up = scanKey(72);    // 18687
constexpr KeyCode down = scanKey(80);  // 20735
constexpr KeyCode left = scanKey(75);
constexpr KeyCode right = scanKey(77);
constexpr KeyCode home = scanKey(71);
constexpr KeyCode end = scanKey(79);
constexpr KeyCode pageUp = scanKey(73);
constexpr KeyCode pageDown = scanKey(81);
constexpr KeyCode insert = scanKey(82);
constexpr KeyCode del = scanKey(83);
// F1 to F10 are scan codes 59 to 68; F11 and F12 are 133 and 134.
constexpr KeyCode f1 = scanKey(59);
constexpr KeyCode f11 = scanKey(133);
constexpr KeyCode f12 = scanKey(134);

// A character key whose character has no code of its own in 1 to 255 (a code
// point above U+00FF). No screen acts on it, but it still counts as a key press.
constexpr KeyCode otherCharacter = scanKey(255);
}  // namespace keys

// The classic 16-colour text palette: bit 0 blue, bit 1 green, bit 2 red, bit 3 bright.
namespace colours {
constexpr int black = 0;
constexpr int blue = 1;
constexpr int green = 2;
constexpr int cyan = 3;
constexpr int red = 4;
constexpr int magenta = 5;
constexpr int brown = 6;
constexpr int lightGrey = 7;
constexpr int darkGrey = 8;
constexpr int lightBlue = 9;
constexpr int lightGreen = 10;
constexpr int lightCyan = 11;
constexpr int lightRed = 12;
constexpr int lightMagenta = 13;
constexpr int yellow = 14;
constexpr int white = 15;

// The palette as 24-bit RGB, for terminals that take direct colours.
constexpr std::uint32_t paletteRgb[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};
}  // namespace colours

// Control sequences the terminal backend sends.
namespace escapes {
constexpr std::string_view hideCursor = "\x1b[?25l";
constexpr std::string_view showCursor = "\x1b[?25h";
constexpr std::string_view resetAttributes = "\x1b[0m";
constexpr std::string_view reverseVideoOn = "\x1b[7m";
constexpr std::string_view reverseVideoOff = "\x1b[27m";
constexpr std::string_view clearScreen = "\x1b[2J";
constexpr std::string_view autoWrapOff = "\x1b[?7l";
constexpr std::string_view autoWrapOn = "\x1b[?7h";
// Every cursor position, colour and other CSI sequence starts with this.
constexpr std::string_view controlSequenceIntroducer = "\x1b[";
constexpr std::string_view cursorHome = "\x1b[H";
// Ends any sequence the terminal may be in the middle of (a frame cut short).
constexpr std::string_view cancelSequence = "\x18";
// Row 25, column 1, then one line down: the shell prompt comes below the grid.
constexpr std::string_view lineBelowGrid = "\x1b[25;1H\r\n";
}  // namespace escapes

// The character shown for controls, invalid bytes and characters that do not
// take exactly one column.
constexpr char32_t substituteCharacter = U'\uFFFD';

}  // namespace orvantix
