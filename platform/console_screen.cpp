#include "platform/console_screen.h"

#include <algorithm>

#include "platform/text_rules.h"

namespace orvantix {

namespace {

constexpr int keyCheckIntervalMs = 50;
constexpr int shortestCheckedPauseMs = 100;

}  // namespace

ConsoleScreen::ConsoleScreen(ConsoleDevice& device) : device_(device) {}

void ConsoleScreen::setColor(int fg, int bg) {
    fg_ = fg & 0x0F;
    bg_ = bg & 0x0F;
}

void ConsoleScreen::clear() {
    cells_.fill(ScreenCell{U' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)});
    cursorRow_ = 1;
    cursorColumn_ = 1;
    lineMovePending_ = false;
    device_.outputChanged(*this);
}

// Row or column 0 keeps the current value; any other value out of range makes
// the whole call do nothing, the deferred line move included.
void ConsoleScreen::locate(int row, int column) {
    if (row < 0 || row > rows || column < 0 || column > columns) return;
    if (row != 0) cursorRow_ = row;
    if (column != 0) cursorColumn_ = column;
    lineMovePending_ = false;
}

void ConsoleScreen::setCursorVisible(bool visible) {
    cursorVisible_ = visible;
    lineMovePending_ = false;
}

void ConsoleScreen::print(std::string_view text) {
    if (text.empty()) return;
    for (std::size_t pos = 0; pos < text.size();) {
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
    device_.outputChanged(*this);
}

void ConsoleScreen::printUnsigned(std::uint64_t n, int widthBits) {
    const std::uint64_t mask = widthBits >= 64 ? ~0ULL : (1ULL << widthBits) - 1;
    print(unsignedText(n & mask));
}

void ConsoleScreen::newLine() { print("\r\n"); }

KeyCode ConsoleScreen::readKey() {
    device_.present(*this);
    for (;;) {
        takeInKeys();
        if (!queue_.empty()) {
            const KeyCode key = queue_.front();
            queue_.pop_front();
            newKeyMark_ = false;
            return key;
        }
        device_.waitForKeys(keyCheckIntervalMs, true);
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
    const std::int64_t deadline = device_.nowMs() + ms;
    while (deadline - device_.nowMs() > keyCheckIntervalMs) {
        takeInKeys();
        if (newKeyMark_) {
            newKeyMark_ = false;
            return;
        }
        device_.waitForKeys(keyCheckIntervalMs, false);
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

// The keyboard's codes join the queue; when 511 are waiting the oldest goes.
void ConsoleScreen::takeInKeys() {
    arrived_.clear();
    device_.takeKeys(arrived_);
    for (const KeyCode key : arrived_) {
        if (queue_.size() >= keyQueueLimit) queue_.pop_front();
        queue_.push_back(key);
        newKeyMark_ = true;
    }
}

// Places the one-byte characters from pos on that land before the row's last
// column, where nothing but the cell and the column changes; returns where it
// stopped. Everything else goes the general way, one character at a time.
std::size_t ConsoleScreen::placeSimpleRun(std::string_view text, std::size_t pos) {
    if (lineMovePending_) return pos;
    ScreenCell* row = &cells_[static_cast<std::size_t>((cursorRow_ - 1) * columns)];
    const auto fg = static_cast<std::uint8_t>(fg_);
    const auto bg = static_cast<std::uint8_t>(bg_);
    while (pos < text.size() && cursorColumn_ < columns) {
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte >= 0x80 || byte == '\r' || byte == '\n') break;
        row[cursorColumn_ - 1] = ScreenCell{byte, fg, bg};
        ++cursorColumn_;
        ++pos;
    }
    return pos;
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
