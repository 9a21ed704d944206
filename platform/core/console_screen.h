#pragma once
// The 80 x 25 text screen and keyboard that every screen of the program draws on.
// The model is pure: keys, time and presentation come in through a ConsoleDevice.

#include <array>
#include <cstdint>
#include <cstring>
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
    // A text printed again where it was placed before, in the same colours
    // and over cells nothing has changed since, only moves the cursor.
    void print(std::string_view text) {
        if (repeatsPlacedRun(text)) {
            cursorColumn_ += static_cast<int>(text.size());
            noteOutput();
            return;
        }
        printPlacing(text);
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
    std::size_t placeSimpleRun(std::string_view text, std::size_t pos);
    void printPlacing(std::string_view text);
    void noteOutput() {
        if (callOnOutput_) device_.outputChanged(*this);
    }
    // Only a run placed whole before the row's last column counts: there the
    // cursor moves by its length and nothing else changes. A deferred line
    // move leaves the cursor in the last column, where no such run starts.
    bool repeatsPlacedRun(std::string_view text) const {
        const std::size_t size = text.size();
        if (size == 0 || size >= columns) return false;
        const int start = (cursorRow_ - 1) * columns + (cursorColumn_ - 1);
        const PlacedRun& run = placedRuns_[static_cast<std::size_t>(start) % placedRuns_.size()];
        return run.key == runKey(start, size) && sameBytes(run.text, text.data(), size);
    }
    // Where a run starts, its length and the colours it was placed in, as one
    // number; 0 for none, since every run has a length.
    std::uint32_t runKey(int start, std::size_t size) const {
        return static_cast<std::uint32_t>(start) | static_cast<std::uint32_t>(size) << 12 |
               colourKey_;
    }
    // Whether the size bytes at a and b are equal, in a few word compares:
    // the first and the last words, which overlap where size is no multiple.
    template <typename Word>
    static Word differenceAt(const char* a, const char* b) {
        Word x = 0;
        Word y = 0;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return x ^ y;
    }
    static bool sameBytes(const char* a, const char* b, std::size_t size) {
        using std::uint16_t, std::uint32_t, std::uint64_t;
        if (size > 32) {
            for (std::size_t i = 0; i + 8 < size; i += 8)
                if (differenceAt<uint64_t>(a + i, b + i) != 0) return false;
            return differenceAt<uint64_t>(a + size - 8, b + size - 8) == 0;
        }
        if (size >= 16)
            return (differenceAt<uint64_t>(a, b) | differenceAt<uint64_t>(a + 8, b + 8) |
                    differenceAt<uint64_t>(a + size - 16, b + size - 16) |
                    differenceAt<uint64_t>(a + size - 8, b + size - 8)) == 0;
        if (size >= 8)
            return (differenceAt<uint64_t>(a, b) |
                    differenceAt<uint64_t>(a + size - 8, b + size - 8)) == 0;
        if (size >= 4)
            return (differenceAt<uint32_t>(a, b) |
                    differenceAt<uint32_t>(a + size - 4, b + size - 4)) == 0;
        if (size >= 2)
            return (differenceAt<uint16_t>(a, b) |
                    differenceAt<uint16_t>(a + size - 2, b + size - 2)) == 0;
        return size == 0 || a[0] == b[0];
    }
    void rememberPlacedRun(int start, std::string_view text);
    struct PlacedRun;
    void forgetPlacedRuns(int first, int end, const PlacedRun* except = nullptr);
    void forgetAllPlacedRuns();
    bool restoreLostRun(std::string_view text);
    void placeCharacter(char32_t ch);
    void lineFeed();
    void scrollUp();
    void performDeferredMove();

    ConsoleDevice& device_;
    bool watchesOutput_;
    std::array<ScreenCell, rows * columns> cells_{};
    // The last few runs of one-byte characters placed whole on one row, with
    // the cells they filled, as long as nothing has written over those cells
    // since: printing one of them again at the same place and in the same
    // colours changes no cell, so it only moves the cursor. A row redrawn in
    // full many times over, such as a progress bar, costs little that way.
    //
    // A run written over in part keeps the cells that were (lostKey and the
    // range from damagedFirst up to damagedEnd), so that printing it again
    // restores only those; where two runs overlap and are printed in turn,
    // as the bar and "100%" on the last rows, each print then costs a cell.
    struct PlacedRun {
        std::uint32_t key = 0;      // runKey of the run; 0 for none
        std::uint32_t lostKey = 0;  // runKey of a run written over in part; 0 for none
        int start = 0;              // its first cell
        int length = 0;
        int damagedFirst = 0;
        int damagedEnd = 0;
        char text[columns] = {};
    };
    std::array<PlacedRun, 8> placedRuns_{};  // a run is kept at its first cell mod 8
    int fg_ = colours::lightGrey;
    int bg_ = colours::black;
    std::uint32_t colourKey_ = colours::lightGrey << 20 | colours::black << 24;  // for runKey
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
