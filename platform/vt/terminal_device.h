#pragma once
// The console device on a real terminal: keys from its input through the key
// decoder, frames to its output through the renderer, waits that wake up for
// keys, resizes and resumes. The terminal itself comes in through TerminalPort.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/console_screen.h"
#include "platform/core/frame_pacer.h"
#include "platform/vt/key_decoder.h"
#include "platform/vt/terminal_renderer.h"

namespace orvantix {

struct TerminalSize {
    int rows = 0;  // 0 when the terminal does not say
    int columns = 0;
};

struct TerminalEvents {
    bool input = false;    // bytes are waiting to be read
    bool resized = false;  // the window changed size
    bool resumed = false;  // the program came back after a stop: the terminal may show anything
};

// What the device needs from the terminal. TerminalSession is the real one.
struct TerminalPort {
    virtual ~TerminalPort() = default;
    // Up to capacity bytes of what has been typed, without waiting; 0 when none.
    virtual std::size_t readInput(char* buffer, std::size_t capacity) = 0;
    // Writes all of bytes, in one write where the terminal takes them.
    virtual void writeOutput(std::string_view bytes) = 0;
    // Waits up to timeoutMs (negative: as long as it takes) for input, when
    // watchInput is set, or for a resize or resume.
    virtual TerminalEvents wait(int timeoutMs, bool watchInput) = 0;
    // The resizes and resumes that have happened since the last look, at once.
    virtual TerminalEvents takeEvents() = 0;
    virtual TerminalSize size() = 0;
    // Milliseconds on a monotonic clock.
    virtual std::int64_t nowMs() = 0;
};

class TerminalDevice final : public ConsoleDevice {
public:
    static constexpr std::size_t readChunk = 4096;

    // escapeDelayMs: how long a lone ESC waits for the rest of a sequence.
    TerminalDevice(TerminalPort& port, ColourMode mode,
                   int escapeDelayMs = KeyDecoder::defaultEscapeDelayMs);

    KeyQueue& keys() override { return queue_; }
    void takeKeys() override;
    void waitForKeys(int ms) override;
    // Typed keys wait in the terminal, except the rest of a sequence already
    // begun, which is read in time so it is not taken for a lone Esc.
    void sleep(int ms) override;
    std::int64_t nowMs() override;
    // Shows the screen; while the terminal is smaller than the grid it shows a
    // notice instead and waits until the terminal is large enough. A screen
    // presented for a key read while keys are waiting is not sent.
    void present(const ConsoleScreen& screen) override;
    void outputChanged(const ConsoleScreen& screen) override;
    // Shows the screen one last time, without waiting for a terminal that is
    // too small; for the end of the program.
    void presentLastFrame(const ConsoleScreen& screen);

private:
    std::size_t readAvailableInput();
    void takeEvents(const TerminalEvents& events);
    bool largeEnough();
    void waitUntilLargeEnough();
    void dropTypedInput();
    void draw(const ConsoleScreen& screen);
    void repaintAfterEvents(const TerminalEvents& events);

    TerminalPort& port_;
    ColourMode mode_;
    KeyDecoder decoder_;
    TerminalPicture picture_;
    KeyQueue queue_;
    std::vector<KeyCode> decoded_;  // the keys of one read, on their way to the queue
    const ConsoleScreen* lastScreen_ = nullptr;
    TerminalSize size_;
    bool sizeKnown_ = false;
    FramePacer pacer_;
};

// The lines shown while the terminal is smaller than 80 x 25: what it is,
// what the program needs and that Ctrl+C quits, broken between words to the
// terminal's width. Where that takes more rows than there are, a shorter
// wording is chosen, down to a few characters, so every line fits.
std::vector<std::string> smallTerminalNotice(TerminalSize size);

}  // namespace orvantix
