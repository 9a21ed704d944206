#include "platform/core/console_screen.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

constexpr int keyCheckIntervalMs = 50;
constexpr int shortestCheckedPauseMs = 100;

}  // namespace

ConsoleScreen::ConsoleScreen(ConsoleDevice& device)
    : device_(device), watchesOutput_(device.watchesOutput()) {}

void ConsoleScreen::setColor(int fg, int bg) {
    fg_ = fg & 0x0F;
    bg_ = bg & 0x0F;
}

void ConsoleScreen::clear() {
    cells_.fill(ScreenCell{U' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    lineMovePending_ = false;
    noteOutput();
}

void ConsoleScreen::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    lineMovePending_ = false;
}

void ConsoleScreen::printText(std::string_view text) {
    if (text.empty()) return;
    std::size_t pos = 0;
    while (pos < text.size()) {
        pos = placeSimpleRun(text, pos);
        if (pos == text.size()) break;
        char32_t ch = static_cast<unsigned char>(text[pos]);
        pos += ch < 0x80 ? 1 : decodeCharacter(text, pos, ch);
        performDeferredMove();
        if (ch == U'\r') {
            cursorColumn_ = 1;
        } else if (ch == U'\n') {
            lineFeed();
        } else {
            placeCharacter(ch);
        }
    }
    noteOutput();
}

void ConsoleScreen::printUnsigned(std::uint64_t n, int widthBits) {
    print(unsignedText(maskToWidth(n, widthBits)));
}

void ConsoleScreen::newLine() { print("\r\n"); }

void ConsoleScreen::endScreen() {
    if (screensOpen_ > 0 && --screensOpen_ == 0) {
        callOnOutput_ = watchesOutput_;
        if (callOnOutput_) device_.outputChanged(*this);
    }
}

// The keys that have arrived are taken in before the screen is presented, so
// the device can see that one is waiting and skip a frame that it would
// replace at once.
Key ConsoleScreen::readKey() {
    KeyQueue& queue = device_.keys();
    device_.takeKeys();
    readingKey_ = true;
    device_.present(*this);
    readingKey_ = false;
    for (;;) {
        if (const std::optional<Key> key = queue.pop()) return *key;
        device_.waitForKeys(ConsoleDevice::untilKey);
        device_.takeKeys();
    }
}

// Pauses of 100 ms or more look for new keys every 50 ms and end at the first;
// the last 50 ms or less, and every shorter pause, pass without a check.
void ConsoleScreen::pause(int ms) {
    device_.present(*this);
    if (ms <= 0) return;
    if (ms < shortestCheckedPauseMs) {
        device_.sleep(ms);
        return;
    }
    KeyQueue& queue = device_.keys();
    const std::int64_t deadline = device_.nowMs() + ms;
    while (deadline - device_.nowMs() > keyCheckIntervalMs) {
        device_.takeKeys();
        if (queue.takeNewKeyMark()) return;
        device_.waitForKeys(keyCheckIntervalMs);
    }
    const std::int64_t rest = deadline - device_.nowMs();
    if (rest > 0) device_.sleep(static_cast<int>(rest));
}

const ScreenCell& ConsoleScreen::cell(int row, int column) const {
    return cells_[static_cast<std::size_t>((row - 1) * columns + (column - 1))];
}

std::string ConsoleScreen::rowText(int row) const {
    std::string text;
    for (int column = 1; column <= columns; ++column) {
        const char32_t ch = cell(row, column).ch;
        if (ch == 0) {
            text += ' ';
        } else if (ch >= invalidByteBase) {
            appendCharacter(text, U'\uFFFD');
        } else {
            appendCharacter(text, ch);
        }
    }
    return text;
}

// Places the one-byte characters from pos on that land before the row's last
// column, where nothing but the cell and the column changes; returns where it
// stopped. Everything else goes the general way, one character at a time.
std::size_t ConsoleScreen::placeSimpleRun(std::string_view text, std::size_t pos) {
    if (lineMovePending_ || cursorColumn_ >= columns) return pos;
    const std::size_t room = std::min(text.size() - pos, std::size_t(columns - cursorColumn_));
    std::size_t length = 0;
    while (length < room) {
        const auto byte = static_cast<unsigned char>(text[pos + length]);
        if (byte >= 0x80 || byte == '\r' || byte == '\n') break;
        ++length;
    }
    const int first = (cursorRow_ - 1) * columns + (cursorColumn_ - 1);
    ScreenCell* cell = &cells_[static_cast<std::size_t>(first)];
    // Each cell as the eight bytes it takes (character, colours, padding),
    // so the cells of a run are filled as a plain array.
    static_assert(sizeof(ScreenCell) == sizeof(std::uint64_t) && offsetof(ScreenCell, ch) == 0 &&
                  offsetof(ScreenCell, fg) == 4 && offsetof(ScreenCell, bg) == 5);
    const std::uint64_t colours =
        static_cast<std::uint64_t>(fg_) << 32 | static_cast<std::uint64_t>(bg_) << 40;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data() + pos);
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t value = bytes[i] | colours;
        std::memcpy(static_cast<void*>(cell + i), &value, sizeof value);
    }
    cursorColumn_ += static_cast<int>(length);
    return pos + length;
}

// A character placed in column 80 of row 25 leaves the cursor there and defers
// the line move to the next character, print or newLine.
void ConsoleScreen::placeCharacter(char32_t ch) {
    ScreenCell& target =
        cells_[static_cast<std::size_t>((cursorRow_ - 1) * columns + (cursorColumn_ - 1))];
    target = ScreenCell{ch, static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
    if (cursorColumn_ < columns) {
        ++cursorColumn_;
    } else if (cursorRow_ < rows) {
        ++cursorRow_;
        cursorColumn_ = 1;
    } else {
        lineMovePending_ = true;
    }
}

void ConsoleScreen::lineFeed() {
    cursorColumn_ = 1;
    if (cursorRow_ < rows) {
        ++cursorRow_;
    } else {
        scrollUp();
    }
}

// Every row moves up by one; the new bottom row is blank in the current colours.
void ConsoleScreen::scrollUp() {
    std::copy(cells_.begin() + columns, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns, cells_.end(),
              ScreenCell{U' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    cursorRow_ = rows;
}

void ConsoleScreen::performDeferredMove() {
    if (!lineMovePending_) return;
    lineMovePending_ = false;
    scrollUp();
    cursorColumn_ = 1;
}

}  // namespace orvantix
