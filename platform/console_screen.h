#pragma once
// The 80 x 25 text screen and keyboard that every screen of the program draws on.
// The model is pure: keys, time and presentation come in through a ConsoleDevice.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_codes.h"

namespace orvantix {

// One character cell. `ch` is a Unicode code point; 0 is a NUL cell (shown blank),
// and values from invalidByteBase up hold a byte that is not valid UTF-8.
struct ScreenCell {
    char32_t ch = U' ';
    std::uint8_t fg = colours::lightGrey;
    std::uint8_t bg = colours::black;
    bool operator==(const ScreenCell&) const = default;
};

class ConsoleScreen;

// What the screen needs from the outside world: keys, a monotonic clock, sleeping
// and showing frames. The terminal backend and the scripted test device implement it.
struct ConsoleDevice {
    virtual ~ConsoleDevice() = default;
    // Appends the keys that have arrived, without waiting.
    virtual void takeKeys(std::vector<KeyCode>& arrived) = 0;
    // Sleeps up to ms milliseconds; may return early once a key has arrived.
    // keyRequired is true when the program cannot go on without a key (readKey)
    // and false inside a pause.
    virtual void waitForKeys(int ms, bool keyRequired) = 0;
    // Sleeps ms milliseconds whatever is typed.
    virtual void sleep(int ms) = 0;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t nowMs() = 0;
    // Shows the screen as it is now; called whenever the program waits.
    virtual void present(const ConsoleScreen& screen) = 0;
    // Called after output during long work; may show a frame if one is due.
    virtual void outputChanged(const ConsoleScreen& screen) { (void)screen; }
};

class ConsoleScreen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    static constexpr std::size_t keyQueueLimit = 511;

    explicit ConsoleScreen(ConsoleDevice& device);

    void setColor(int fg, int bg);
    void clear();
    void locate(int row, int column);
    void setCursorVisible(bool visible);
    void print(std::string_view text);
    // n in decimal, taken modulo 2 to the power of widthBits (8, 16 or 32).
    void printUnsigned(std::uint64_t n, int widthBits);
    void newLine();
    KeyCode readKey();
    void pause(int ms);

    // Rows and columns count from 1.
    const ScreenCell& cell(int row, int column) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool lineMovePending() const { return lineMovePending_; }
    int foreground() const { return fg_; }
    int background() const { return bg_; }
    std::size_t queuedKeys() const { return queue_.size(); }
    // The characters of a row as UTF-8, NUL cells as blanks; for tests and tools.
    std::string rowText(int row) const;

private:
    void takeInKeys();
    std::size_t placeSimpleRun(std::string_view text, std::size_t pos);
    void placeCharacter(char32_t ch);
    void lineFeed();
    void scrollUp();
    void performDeferredMove();

    ConsoleDevice& device_;
    std::array<ScreenCell, rows * columns> cells_{};
    int fg_ = colours::lightGrey;
    int bg_ = colours::black;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = true;
    bool lineMovePending_ = false;
    std::deque<KeyCode> queue_;
    bool newKeyMark_ = false;
    std::vector<KeyCode> arrived_;
};

}  // namespace orvantix
