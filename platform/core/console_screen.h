#pragma once
// The 80 x 25 text screen and keyboard that every screen of the program draws on.
// The model is pure: keys, time and presentation come in through a ConsoleDevice.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/console_codes.h"
#include "platform/core/key_queue.h"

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
    // A negative wait lasts until a key arrives.
    static constexpr int untilKey = -1;

    virtual ~ConsoleDevice() = default;
    // The one queue of typed keys: the device puts them in, the screen takes
    // them out.
    virtual KeyQueue& keys() = 0;
    // Puts the keys that have arrived in the queue, without waiting.
    virtual void takeKeys() = 0;
    // Waits until a key has arrived and is in the queue, or ms milliseconds
    // have passed (untilKey: as long as it takes); may also return early on
    // an event of the device's own, such as a resize.
    virtual void waitForKeys(int ms) = 0;
    // Sleeps ms milliseconds whatever is typed.
    virtual void sleep(int ms) = 0;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t nowMs() = 0;
    // Shows the screen as it is now; called whenever the program waits.
    virtual void present(const ConsoleScreen& screen) = 0;
    // Called after output during long work; may show a frame if one is due.
    // Not called while a screen is being drawn whole (see ScreenDrawing); the
    // end of such a drawing calls it once.
    virtual void outputChanged(const ConsoleScreen& screen) { (void)screen; }
    // False for a device that does nothing with outputChanged, which the
    // screen then does not call; asked once, when the screen is made.
    virtual bool watchesOutput() const { return true; }
};

class ConsoleScreen {
public:
    static constexpr int rows = 25;
    static constexpr int columns = 80;
    explicit ConsoleScreen(ConsoleDevice& device);

    void setColor(int fg, int bg);
    void clear();
    // Row or column 0 keeps the current value; any other value out of range
    // makes the whole call do nothing, the deferred line move included.
    void locate(int row, int column) {
        if (row < 0 || row > rows || column < 0 || column > columns) return;
        if (row != 0) cursorRow_ = row;
        if (column != 0) cursorColumn_ = column;
        lineMovePending_ = false;
    }
    void setCursorVisible(bool visible);
    // A single one-byte character before the row's last column, the most
    // frequent print of all, only fills its cell and moves the cursor on.
    void print(std::string_view text) {
        if (text.size() == 1 && fillsOneCell(text[0])) {
            cells_[static_cast<std::size_t>((cursorRow_ - 1) * columns + (cursorColumn_ - 1))] =
                ScreenCell{static_cast<unsigned char>(text[0]), static_cast<std::uint8_t>(fg_),
                           static_cast<std::uint8_t>(bg_)};
            ++cursorColumn_;
            noteOutput();
            return;
        }
        printText(text);
    }
    // n in decimal, taken modulo 2 to the power of widthBits (see maskToWidth).
    void printUnsigned(std::uint64_t n, int widthBits);
    void newLine();
    // The oldest key in the queue, waiting for one as long as it takes.
    Key readKey();
    void pause(int ms);

    // A screen drawn whole, from its first cell to its last, is marked so: in
    // between, the device is not told of output, so no frame can show the
    // screen half done. Marks nest.
    void beginScreen() {
        ++screensOpen_;
        callOnOutput_ = false;
    }
    void endScreen();
    // True while readKey presents the screen: a key that is already waiting
    // then makes the program go on at once, and the frame stale at once.
    bool readingKey() const { return readingKey_; }

    // Rows and columns count from 1.
    const ScreenCell& cell(int row, int column) const;
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }
    bool cursorVisible() const { return cursorVisible_; }
    bool lineMovePending() const { return lineMovePending_; }
    int foreground() const { return fg_; }
    int background() const { return bg_; }
    std::size_t queuedKeys() const { return device_.keys().size(); }
    // The characters of a row as UTF-8, NUL cells as blanks; for tests and tools.
    std::string rowText(int row) const;

private:
    void printText(std::string_view text);
    // Whether byte, printed now, fills the cursor's cell and moves it one
    // column right with nothing else to do (the way placeSimpleRun goes). A
    // deferred line move leaves the cursor in the last column, so it never
    // takes this way.
    bool fillsOneCell(char byte) const {
        const auto value = static_cast<unsigned char>(byte);
        return value < 0x80 && value != '\r' && value != '\n' && cursorColumn_ < columns;
    }
    std::size_t placeSimpleRun(std::string_view text, std::size_t pos);
    void noteOutput() {
        if (callOnOutput_) device_.outputChanged(*this);
    }
    void placeCharacter(char32_t ch);
    void lineFeed();
    void scrollUp();
    void performDeferredMove();

    ConsoleDevice& device_;
    bool watchesOutput_;
    std::array<ScreenCell, rows * columns> cells_{};
    int fg_ = colours::lightGrey;
    int bg_ = colours::black;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool cursorVisible_ = true;
    bool lineMovePending_ = false;
    int screensOpen_ = 0;
    bool callOnOutput_ = watchesOutput_;  // the device wants changes, no screen is open
    bool readingKey_ = false;
};

// Marks the screen as being drawn whole for as long as it lives.
class ScreenDrawing {
public:
    explicit ScreenDrawing(ConsoleScreen& screen) : screen_(screen) { screen_.beginScreen(); }
    ~ScreenDrawing() { screen_.endScreen(); }
    ScreenDrawing(const ScreenDrawing&) = delete;
    ScreenDrawing& operator=(const ScreenDrawing&) = delete;

private:
    ConsoleScreen& screen_;
};

}  // namespace orvantix
