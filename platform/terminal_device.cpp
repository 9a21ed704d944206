#include "platform/terminal_device.h"

#include <algorithm>
#include <array>

namespace orvantix {

std::string smallTerminalNotice(TerminalSize size) {
    return "Terminal is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) +
           " - ORVANTIX needs at least " + std::to_string(ConsoleScreen::columns) + " x " +
           std::to_string(ConsoleScreen::rows) + ". Please enlarge.";
}

TerminalDevice::TerminalDevice(TerminalPort& port, ColourMode mode) : port_(port), mode_(mode) {}

// Keys decoded but not yet taken are kept as the screen's queue would keep
// them: at most its limit, the oldest dropped first.
void TerminalDevice::readAvailableInput() {
    std::array<char, readChunk> buffer;
    for (;;) {
        const std::size_t n = port_.readInput(buffer.data(), buffer.size());
        if (n == 0) break;
        feedKeyBytes(decoder_, std::string_view(buffer.data(), n), port_.nowMs(), decoded_);
        if (n < buffer.size()) break;
    }
    if (decoded_.size() > ConsoleScreen::keyQueueLimit) {
        decoded_.erase(decoded_.begin(),
                       decoded_.end() - static_cast<std::ptrdiff_t>(ConsoleScreen::keyQueueLimit));
    }
}

void TerminalDevice::takeKeys(std::vector<KeyCode>& arrived) {
    readAvailableInput();
    flushKeyDecoder(decoder_, port_.nowMs(), decoded_);
    arrived.insert(arrived.end(), decoded_.begin(), decoded_.end());
    decoded_.clear();
}

// Returns once a key is decoded, the time is up, or a resize or resume has
// been handled. A lone ESC still inside the decoder shortens the wait to its
// deadline, so it becomes Esc on time.
void TerminalDevice::waitForKeys(int ms, bool keyRequired) {
    (void)keyRequired;
    const std::int64_t deadline = port_.nowMs() + std::max(ms, 0);
    for (;;) {
        readAvailableInput();
        std::int64_t now = port_.nowMs();
        flushKeyDecoder(decoder_, now, decoded_);
        if (!decoded_.empty() || now >= deadline) return;
        std::int64_t until = deadline;
        if (const auto sequenceEnd = keyDecoderDeadline(decoder_))
            until = std::min(until, *sequenceEnd);
        const TerminalEvents events =
            port_.wait(static_cast<int>(std::max<std::int64_t>(until - now, 0)), true);
        if (events.resized || events.resumed) {
            repaintAfterEvents(events);
            return;
        }
    }
}

// Typed keys wait in the terminal, except that the rest of a sequence already
// begun is read in time, so it is not taken for a lone Esc afterwards.
void TerminalDevice::sleep(int ms) {
    const std::int64_t deadline = port_.nowMs() + std::max(ms, 0);
    for (std::int64_t now = port_.nowMs(); now < deadline; now = port_.nowMs()) {
        const bool sequenceOpen = keyDecoderDeadline(decoder_).has_value();
        const TerminalEvents events = port_.wait(static_cast<int>(deadline - now), sequenceOpen);
        if (events.input) readAvailableInput();
        if (events.resized || events.resumed) repaintAfterEvents(events);
    }
}

std::int64_t TerminalDevice::nowMs() { return port_.nowMs(); }

void TerminalDevice::present(const ConsoleScreen& screen) {
    lastScreen_ = &screen;
    takeEvents(port_.takeEvents());
    waitUntilLargeEnough();
    draw(screen);
}

// Cheap on most calls: the clock is read at the first change after a frame and
// then every outputChecks calls.
void TerminalDevice::outputChanged(const ConsoleScreen& screen) {
    if (!changePending_) {
        changePending_ = true;
        firstChangeMs_ = port_.nowMs();
        callsSinceCheck_ = 0;
        return;
    }
    if (++callsSinceCheck_ < outputChecks) return;
    callsSinceCheck_ = 0;
    if (port_.nowMs() - firstChangeMs_ >= frameIntervalMs) present(screen);
}

void TerminalDevice::presentLastFrame(const ConsoleScreen& screen) {
    takeEvents(port_.takeEvents());
    if (largeEnough()) draw(screen);
}

void TerminalDevice::takeEvents(const TerminalEvents& events) {
    if (events.resized || events.resumed) {
        forgetPicture(picture_);
        sizeKnown_ = false;
    }
}

// A terminal that does not tell its size is taken to be large enough.
bool TerminalDevice::largeEnough() {
    if (!sizeKnown_) {
        size_ = port_.size();
        sizeKnown_ = true;
    }
    if (size_.rows <= 0 || size_.columns <= 0) return true;
    return size_.rows >= ConsoleScreen::rows && size_.columns >= ConsoleScreen::columns;
}

// Shows the notice and sleeps until a resize makes room; keys typed meanwhile
// stay in the terminal for later. The grid is repainted whole afterwards.
void TerminalDevice::waitUntilLargeEnough() {
    bool noticeShown = false;
    while (!largeEnough()) {
        if (!noticeShown) {
            std::string notice;
            notice += escapes::resetAttributes;
            notice += escapes::cursorHome;
            notice += escapes::clearScreen;
            notice += smallTerminalNotice(size_);
            port_.writeOutput(notice);
            forgetPicture(picture_);
            noticeShown = true;
        }
        const TerminalEvents events = port_.wait(-1, false);
        if (events.resized || events.resumed) {
            takeEvents(events);
            noticeShown = false;
        }
    }
}

void TerminalDevice::draw(const ConsoleScreen& screen) {
    const std::string frame = renderFrame(picture_, screen, mode_);
    if (!frame.empty()) port_.writeOutput(frame);
    changePending_ = false;
}

void TerminalDevice::repaintAfterEvents(const TerminalEvents& events) {
    takeEvents(events);
    if (lastScreen_ != nullptr) present(*lastScreen_);
}

}  // namespace orvantix
