#pragma once
// The console device on a Windows console screen buffer: keys from the
// console's input events through the classic table, frames as the rows that
// changed, the grid's buffer restored and repainted after a resize. The
// console itself comes in through ConsolePort, so the device is tested on
// every build.

#include <cstdint>
#include <vector>

#include "platform/core/console_screen.h"
#include "platform/core/frame_pacer.h"
#include "platform/core/key_queue.h"
#include "platform/win32/rules/console_frame.h"
#include "platform/win32/rules/console_keys.h"

namespace orvantix::win32 {

struct ConsoleSize {
    int columns = 0;
    int rows = 0;
    bool operator==(const ConsoleSize&) const = default;
};

// One input event, as far as the device cares about it.
struct ConsoleInputEvent {
    enum class Kind : std::uint8_t { key, bufferResized, other };
    Kind kind = Kind::other;
    ConsoleKeyEvent key;  // for a key
    ConsoleSize size;     // the buffer's new size, for a resize
};

// What the device needs from the console. The Windows backend's is the real one.
struct ConsolePort {
    virtual ~ConsolePort() = default;
    // Appends the input events that are waiting, without waiting.
    virtual void readEvents(std::vector<ConsoleInputEvent>& events) = 0;
    // Waits up to ms milliseconds (negative: as long as it takes) for input.
    virtual void waitForInput(int ms) = 0;
    virtual void sleep(int ms) = 0;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t nowMs() = 0;
    // The size of the screen buffer and of the window onto it.
    virtual ConsoleSize bufferSize() = 0;
    virtual ConsoleSize windowSize() = 0;
    virtual void setBufferSize(ConsoleSize size) = 0;
    // Writes the frame's rows of run to the buffer's top left rows.
    virtual void writeRows(const ConsoleFrame& frame, RowRun run) = 0;
    // Rows and columns count from 1.
    virtual void moveCursor(int row, int column) = 0;
    virtual void showCursor(bool visible) = 0;
};

// The buffer the grid is shown in: at least the grid, and at least the window
// onto it, so nothing of the grid is cut off and no stale rows show beside it.
ConsoleSize gridBufferSize(ConsoleSize window);

class ConsoleBufferDevice final : public ConsoleDevice {
public:
    // bufferSize: the size the console's buffer was given when it was made.
    ConsoleBufferDevice(ConsolePort& port, ConsoleSize bufferSize);

    KeyQueue& keys() override { return queue_; }
    void takeKeys() override;
    // Returns once a key is queued, the time is up, or a resize has been
    // repainted; other events (focus, mouse, menu) are read and passed over.
    void waitForKeys(int ms) override;
    // Typed keys wait in the console's own input buffer.
    void sleep(int ms) override;
    std::int64_t nowMs() override { return port_.nowMs(); }
    // A screen presented for a key read while keys are queued is not sent, so
    // a burst of typed keys costs one frame; a resize since the last frame
    // restores the grid's buffer and repaints it whole.
    void present(const ConsoleScreen& screen) override;
    void outputChanged(const ConsoleScreen& screen) override;
    // Shows the screen one last time and reads no input, which the console
    // keeps for whatever runs next; for the end of the program.
    void presentLastFrame(const ConsoleScreen& screen);

private:
    std::size_t readInput();
    void restoreBuffer();
    void draw(const ConsoleScreen& screen);

    ConsolePort& port_;
    ConsoleSize bufferSize_;  // as the device last left it
    bool resized_ = false;    // the buffer was changed from outside since
    ConsoleKeyTranslator translator_;
    ConsoleFrame frame_;
    KeyQueue queue_;
    std::vector<ConsoleInputEvent> events_;  // of one read
    std::vector<KeyCode> decoded_;           // the keys of one read, on their way to the queue
    const ConsoleScreen* lastScreen_ = nullptr;
    bool cursorKnown_ = false;
    bool cursorVisible_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    FramePacer pacer_;
};

}  // namespace orvantix::win32
