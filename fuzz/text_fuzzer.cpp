// The text rules on arbitrary names, invalid UTF-8 included. The characters are
// found here by a decoder of the fuzzer's own, and every cut, length, fixed
// field and status-line piece must agree with it. The name is then printed on
// the console model and drawn by the terminal renderer, whose bytes are played
// on a small terminal model: only the renderer's own sequences, no control
// byte, no C1 character, and the terminal ends up showing the grid.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/fixed_field.h"
#include "platform/core/scripted_device.h"
#include "platform/core/text_rules.h"
#include "platform/vt/terminal_renderer.h"
#include "shell/file_browser.h"
#include "shell/screen_parts.h"

namespace orvantix::fuzz {

namespace {

struct Character {
    std::size_t begin = 0;
    std::size_t length = 0;
    char32_t value = 0;  // invalidByteBase + byte for a byte outside valid UTF-8
};

// Well-formed UTF-8 by the table of lead bytes and the range each following
// byte must lie in; a byte that does not start a complete well-formed sequence
// is a character of its own.
Character characterAt(std::string_view text, std::size_t i) {
    struct Lead {
        unsigned char first, last;
        unsigned char secondLow, secondHigh;
        std::size_t length;
    };
    static constexpr Lead leads[] = {
        {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
        {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
        {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) return Character{i, 1, byte};
    for (const Lead& lead : leads) {
        if (byte < lead.first || byte > lead.last) continue;
        if (text.size() - i < lead.length) break;
        const auto second = static_cast<unsigned char>(text[i + 1]);
        if (second < lead.secondLow || second > lead.secondHigh) break;
        char32_t value = (byte & (0x7F >> lead.length)) << 6 | (second & 0x3F);
        for (std::size_t k = 2; k < lead.length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if (next < 0x80 || next > 0xBF) return Character{i, 1, invalidByteBase + byte};
            value = value << 6 | (next & 0x3F);
        }
        return Character{i, lead.length, value};
    }
    return Character{i, 1, invalidByteBase + byte};
}

std::vector<Character> charactersOf(std::string_view text) {
    std::vector<Character> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); i += out.back().length)
        out.push_back(characterAt(text, i));
    return out;
}

std::vector<char32_t> valuesOf(std::string_view text) {
    std::vector<char32_t> values;
    for (const Character& c : charactersOf(text)) values.push_back(c.value);
    return values;
}

// The bytes of characters first to first + count of text (clamped).
std::string slice(std::string_view text, const std::vector<Character>& chars, std::size_t first,
                  std::size_t count) {
    first = std::min(first, chars.size());
    const std::size_t end = std::min(chars.size(), first + count);
    if (first == end) return {};
    const std::size_t from = chars[first].begin;
    return std::string(text.substr(from, chars[end - 1].begin + chars[end - 1].length - from));
}

// A cut is right when it is those bytes and, read again, those characters.
void requireCut(const std::string& got, std::string_view text, const std::vector<Character>& chars,
                std::size_t first, std::size_t count, const std::string& what) {
    const std::string want = slice(text, chars, first, count);
    if (got != want)
        fail(what + " cut elsewhere than at characters " + std::to_string(first) + "+" +
             std::to_string(count));
    std::vector<char32_t> expected;
    for (std::size_t i = first; i < std::min(chars.size(), first + count); ++i)
        expected.push_back(chars[i].value);
    if (valuesOf(got) != expected) fail(what + " does not read as the same characters");
}

void checkCuts(std::string_view name, Choices& choices) {
    const std::vector<Character> chars = charactersOf(name);
    const auto length = static_cast<long long>(chars.size());
    if (textLength(name) != chars.size())
        fail("textLength " + std::to_string(textLength(name)) + " for " +
             std::to_string(chars.size()) + " characters");
    std::vector<long long> counts = {-2, -1, 0, 1, 2, length - 2, length - 1, length, length + 1};
    for (int i = 0; i < 16; ++i)
        counts.push_back(static_cast<long long>(choose(choices, chars.size() + 1)));
    for (const long long n : counts) {
        const auto kept = static_cast<std::size_t>(std::clamp(n, 0LL, length));
        requireCut(firstChars(name, n), name, chars, 0, kept, "firstChars " + std::to_string(n));
        requireCut(lastChars(name, n), name, chars, chars.size() - kept, kept,
                   "lastChars " + std::to_string(n));
    }
    std::vector<long long> positions = {-1, 0, 1, 2, length - 1, length, length + 1};
    for (int i = 0; i < 8; ++i)
        positions.push_back(static_cast<long long>(choose(choices, chars.size() + 1)));
    for (const long long p : positions) {
        const long long counts[] = {
            -1, 0, 1, 2, length, length - p + 1, static_cast<long long>(choose(choices, 300)) - 10};
        for (const long long count : counts) {
            const std::string got = midChars(name, p, count);
            const std::string what = "midChars " + std::to_string(p) + "," + std::to_string(count);
            if (p < 1 || p > length || count == 0) {
                if (!got.empty()) fail(what + " is not empty");
                continue;
            }
            const long long rest = length - (p - 1);
            const auto taken = static_cast<std::size_t>(count < 0 || count > rest ? rest : count);
            requireCut(got, name, chars, static_cast<std::size_t>(p - 1), taken, what);
        }
    }
}

// The characters of text before its first NUL, at most width of them.
std::string fieldContent(std::string_view text, std::size_t width) {
    const std::vector<Character> chars = charactersOf(text);
    std::size_t n = 0;
    while (n < chars.size() && n < width && chars[n].value != 0) ++n;
    return slice(text, chars, 0, n);
}

void checkFixedField(std::string_view name, std::string_view more, std::size_t width) {
    FixedField field(width);
    field.assign(name);
    const std::string what = "a field of " + std::to_string(width);
    if (field.content() != fieldContent(name, width)) fail(what + " holds other content");
    for (int step = 0; step < 2; ++step) {
        const std::string text = field.text();
        if (textLength(text) != width || charactersOf(text).size() != width)
            fail(what + " has " + std::to_string(textLength(text)) + " characters");
        if (text.compare(0, field.content().size(), field.content()) != 0 ||
            text.find_first_not_of('\0', field.content().size()) != std::string::npos)
            fail(what + " is not its content and NULs");
        if (field.content().find('\0') != std::string::npos) fail(what + " holds a NUL in content");
        if (step == 1) break;
        // Appending: the field holds the first width characters of content and
        // text together (up to a NUL), so bytes that complete a character the
        // content ended with join it; a full field takes nothing.
        const std::string before = field.content();
        const bool full = charactersOf(before).size() == width;
        field.append(more);
        const std::string want = full ? before : fieldContent(before + std::string(more), width);
        if (field.content() != want) fail(what + " appended other characters");
    }
}

void checkStatusLine(const std::string& name, const std::string& directory) {
    const std::vector<Character> nameChars = charactersOf(name);
    const std::string shortened = shortName(name);
    const std::string wantName =
        nameChars.size() >= 70 ? slice(name, nameChars, 0, 69) + "~" : name;
    require(shortened == wantName, "shortName is not the first 69 characters and ~");
    const std::size_t nameLength = charactersOf(shortened).size();
    require(nameLength <= 70, "shortName longer than 70 characters");
    const std::uint16_t room = statusRoom(shortened);
    require(room == 75 - nameLength, "statusRoom is not 75 less the name");

    const std::vector<Character> dirChars = charactersOf(directory);
    const std::string path = shortPath(directory, room, "/");
    std::string wantPath = directory;
    if (dirChars.size() > static_cast<std::size_t>(room) + 3) {
        wantPath = ".../";
        for (std::size_t i = std::min<std::size_t>(room, dirChars.size() - 1) + 1; i-- > 0;) {
            if (dirChars[dirChars.size() - 1 - i].value == U'/') {
                wantPath += slice(directory, dirChars, dirChars.size() - i, i);
                break;
            }
        }
    }
    require(path == wantPath, "shortPath is not the longest tail after a / in reach");
    const std::size_t pathLength = charactersOf(path).size();
    const bool separatorPrinted = path.empty() || path.back() != '/';
    require(pathLength + (separatorPrinted ? 1 : 0) + nameLength <= 80,
            "the status line is longer than 80 characters");
}

// What a cell holds once a character is printed: the text's own code point,
// the invalid byte's stand-in, or U+FFFD where the shown text replaced CR or LF.
char32_t cellValue(char32_t value) {
    return value == U'\r' || value == U'\n' ? substituteCharacter : value;
}

constexpr int gridCells = ConsoleScreen::rows * ConsoleScreen::columns;

void checkPrinted(const ConsoleScreen& screen, const std::vector<char32_t>& values, int start,
                  int fg, int bg) {
    const int end = start + static_cast<int>(values.size());
    for (int i = 0; i < gridCells; ++i) {
        const ScreenCell& cell = screen.cell(i / 80 + 1, i % 80 + 1);
        if (i >= start && i < end) {
            const char32_t want = cellValue(values[static_cast<std::size_t>(i - start)]);
            if (cell.ch != want || cell.fg != fg || cell.bg != bg)
                fail("cell " + std::to_string(i) + " does not hold character " +
                     std::to_string(i - start) + " of the name");
        } else {
            if (cell != ScreenCell{U' ', colours::lightGrey, colours::black})
                fail("cell " + std::to_string(i) + " outside the name changed");
        }
    }
    const int at = values.empty() ? start : std::min(end, gridCells - 1);
    if (screen.cursorRow() != at / 80 + 1 || screen.cursorColumn() != at % 80 + 1)
        fail("the cursor stands at " + std::to_string(screen.cursorRow()) + "," +
             std::to_string(screen.cursorColumn()) + " after " + std::to_string(values.size()) +
             " characters from cell " + std::to_string(start));
    require(screen.lineMovePending() == (!values.empty() && end == gridCells),
            "the deferred line move does not match the end of the name");
}

// The terminal as the renderer's bytes leave it.
struct Terminal {
    struct Cell {
        char32_t ch = U' ';
        int fg = -1;
        int bg = -1;
    };
    std::vector<Cell> cells = std::vector<Cell>(gridCells);
    int row = 1;
    int column = 1;
    bool columnKnown = true;  // false after a character in the last column
    int fg = -1;
    int bg = -1;
    bool autoWrap = true;
    bool cursorVisible = true;
};

int paletteIndex(int r, int g, int b) {
    const auto rgb = static_cast<std::uint32_t>(r << 16 | g << 8 | b);
    for (int i = 0; i < 16; ++i)
        if (colours::paletteRgb[i] == rgb) return i;
    fail("a direct colour outside the palette");
}

int fromAnsi(int n) { return (n & 1) << 2 | (n & 2) | (n & 4) >> 2; }

void applySgr(Terminal& t, const std::vector<int>& p) {
    if (p.size() == 1 && p[0] == 0) {
        t.fg = -1;
        t.bg = -1;
        return;
    }
    require(!p.empty(), "an empty SGR");
    for (std::size_t i = 0; i < p.size(); ++i) {
        const int n = p[i];
        if (n >= 30 && n <= 37) {
            t.fg = fromAnsi(n - 30);
        } else if (n >= 90 && n <= 97) {
            t.fg = fromAnsi(n - 90) | 8;
        } else if (n >= 40 && n <= 47) {
            t.bg = fromAnsi(n - 40);
        } else if (n >= 100 && n <= 107) {
            t.bg = fromAnsi(n - 100) | 8;
        } else if ((n == 38 || n == 48) && i + 4 < p.size() && p[i + 1] == 2) {
            (n == 38 ? t.fg : t.bg) = paletteIndex(p[i + 2], p[i + 3], p[i + 4]);
            i += 4;
        } else {
            fail("an SGR parameter the renderer does not use: " + std::to_string(n));
        }
    }
}

std::vector<int> numbersOf(std::string_view text) {
    std::vector<int> numbers;
    if (text.empty()) return numbers;
    int value = 0;
    bool digits = false;
    for (const char c : text) {
        if (c == ';') {
            require(digits, "an empty parameter in a sequence");
            numbers.push_back(value);
            value = 0;
            digits = false;
            continue;
        }
        require(c >= '0' && c <= '9', "a parameter byte other than a digit");
        value = std::min(value * 10 + (c - '0'), 100000);
        digits = true;
    }
    require(digits, "an empty parameter in a sequence");
    numbers.push_back(value);
    return numbers;
}

void applySequence(Terminal& t, std::string_view parameters, char final) {
    const std::string p(parameters);
    if (final == 'h' || final == 'l') {
        if (p != "?25" && p != "?7") fail("a mode the renderer does not set: " + p);
        (p == "?25" ? t.cursorVisible : t.autoWrap) = final == 'h';
        return;
    }
    if (final == 'J') {
        require(p == "2", "an erase other than the whole screen");
        for (Terminal::Cell& cell : t.cells) cell = Terminal::Cell{U' ', t.fg, t.bg};
        return;
    }
    const std::vector<int> numbers = numbersOf(parameters);
    if (final == 'm') {
        applySgr(t, numbers);
        return;
    }
    if (final != 'H') fail("a sequence the renderer does not send, final " + std::string(1, final));
    require(numbers.size() <= 2, "a cursor move with three numbers");
    t.row = numbers.empty() ? 1 : numbers[0];
    t.column = numbers.size() < 2 ? 1 : numbers[1];
    require(t.row >= 1 && t.row <= 25 && t.column >= 1 && t.column <= 80,
            "a cursor move off the grid");
    t.columnKnown = true;
}

void showCharacter(Terminal& t, char32_t ch) {
    if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
        fail("a control character reached the terminal: " + std::to_string(ch));
    require(!t.autoWrap, "a character drawn while auto-wrap is on");
    require(t.columnKnown, "a character drawn after the last column without a cursor move");
    t.cells[static_cast<std::size_t>((t.row - 1) * 80 + t.column - 1)] = {ch, t.fg, t.bg};
    if (t.column < 80) {
        ++t.column;
    } else {
        t.columnKnown = false;
    }
}

void play(Terminal& t, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1B) {
            require(i + 1 < bytes.size() && bytes[i + 1] == '[', "an ESC that does not open a CSI");
            std::size_t end = i + 2;
            while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') ||
                                          bytes[end] == ';' || bytes[end] == '?'))
                ++end;
            require(end < bytes.size(), "a sequence cut off at the end of the frame");
            applySequence(t, bytes.substr(i + 2, end - (i + 2)), bytes[end]);
            i = end + 1;
            continue;
        }
        if (byte < 0x20 || byte == 0x7F)
            fail("control byte " + std::to_string(byte) + " in a frame");
        const Character c = characterAt(bytes, i);
        require(c.value < invalidByteBase, "a frame that is not valid UTF-8");
        showCharacter(t, c.value);
        i += c.length;
    }
    require(t.autoWrap, "a frame left auto-wrap off");
}

// The terminal shows every cell as the grid holds it, in its colours, and the
// cursor where the grid has it.
void requireShows(const Terminal& t, const ConsoleScreen& screen) {
    for (int i = 0; i < gridCells; ++i) {
        const ScreenCell& cell = screen.cell(i / 80 + 1, i % 80 + 1);
        const Terminal::Cell& shown = t.cells[static_cast<std::size_t>(i)];
        const char32_t ch = cell.ch;
        const bool control = ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || ch >= invalidByteBase ||
                             (ch >= 0xD800 && ch <= 0xDFFF);
        const bool right = ch == 0                   ? shown.ch == U' '
                           : ch >= 0x20 && ch < 0x7F ? shown.ch == ch
                           : control                 ? shown.ch == substituteCharacter
                                     : shown.ch == ch || shown.ch == substituteCharacter;
        if (!right) fail("the terminal shows another character in cell " + std::to_string(i));
        if (shown.fg != cell.fg || shown.bg != cell.bg)
            fail("the terminal shows other colours in cell " + std::to_string(i));
    }
    require(t.cursorVisible == screen.cursorVisible(), "the cursor's visibility differs");
    if (screen.cursorVisible())
        require(t.columnKnown && t.row == screen.cursorRow() && t.column == screen.cursorColumn(),
                "the terminal's cursor is not where the grid has it");
}

void checkScreen(const std::string& name, const std::string& directory, Choices& choices) {
    const std::vector<char32_t> values = valuesOf(name);
    const std::string shown = shownText(name);
    require(textLength(shown) == values.size(), "the shown name has another length");
    ScriptedDevice device;
    ConsoleScreen screen(device);
    screen.setColor(colours::lightGrey, colours::black);
    screen.clear();
    // A name may end in the last cell; an empty one must still start on the grid.
    const std::size_t starts = gridCells - values.size() + (values.empty() ? 0 : 1);
    const int start = static_cast<int>(choose(choices, starts));
    const int fg = static_cast<int>(choose(choices, 16));
    const int bg = static_cast<int>(choose(choices, 16));
    screen.locate(start / 80 + 1, start % 80 + 1);
    screen.setColor(fg, bg);
    screen.print(shown);
    checkPrinted(screen, values, start, fg, bg);

    const ColourMode mode = choose(choices, 2) == 0 ? ColourMode::indexed : ColourMode::direct;
    TerminalPicture picture;
    Terminal terminal;
    play(terminal, renderFrame(picture, screen, mode));
    requireShows(terminal, screen);

    // A second frame by difference: the status line over the name, the cursor
    // shown or hidden.
    screen.setCursorVisible(choose(choices, 2) == 0);
    screen.locate(static_cast<int>(1 + choose(choices, 25)), 1);
    screen.setColor(static_cast<int>(choose(choices, 16)), static_cast<int>(choose(choices, 16)));
    const std::string shortened = shortName(name);
    screen.print(shownText(shortPath(directory, statusRoom(shortened), "/")));
    screen.print(shownText(shortened));
    play(terminal, renderFrame(picture, screen, mode));
    requireShows(terminal, screen);
}

}  // namespace

}  // namespace orvantix::fuzz

// Byte 0 is the name's length, the name follows and the rest is a directory.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    using namespace orvantix::fuzz;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nameLength = std::min<std::size_t>(data[0], size - 1);
    const std::string name(input.substr(1, nameLength));
    const std::string directory(input.substr(1 + nameLength, 4096));
    Choices choices{0};
    for (const char c : input) choices.state = choices.state * 131 + static_cast<unsigned char>(c);
    checkCuts(name, choices);
    checkCuts(directory.substr(0, 300), choices);
    for (const std::size_t width :
         {std::size_t{1}, std::size_t{14}, std::size_t{20}, std::size_t{58},
          static_cast<std::size_t>(1 + choose(choices, 90))})
        checkFixedField(name, directory, width);
    checkStatusLine(name, directory);
    checkScreen(name, directory, choices);
    return 0;
}
