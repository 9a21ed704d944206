#include "platform/win32/rules/console_device.h"

#include <algorithm>

namespace orvantix::win32 {

ConsoleSize gridBufferSize(ConsoleSize window) {
    return ConsoleSize{std::max(window.columns, ConsoleScreen::columns),
                       std::max(window.rows, ConsoleScreen::rows)};
}

ConsoleBufferDevice::ConsoleBufferDevice(ConsolePort& port, ConsoleSize bufferSize)
    : port_(port), bufferSize_(bufferSize) {}

// Reads the waiting input events and queues the keys among them; returns how
// many joined the queue. A resize event that reports the size the device
// left the buffer at (its own restoring, seen again) changes nothing.
std::size_t ConsoleBufferDevice::readInput() {
    events_.clear();
    decoded_.clear();
    port_.readEvents(events_);
    for (const ConsoleInputEvent& event : events_) {
        if (event.kind == ConsoleInputEvent::Kind::key) translator_.translate(event.key, decoded_);
        if (event.kind == ConsoleInputEvent::Kind::bufferResized && event.size != bufferSize_)
            resized_ = true;
    }
    for (const KeyCode key : decoded_) queue_.push(key);
    return decoded_.size();
}

void ConsoleBufferDevice::takeKeys() { readInput(); }

void ConsoleBufferDevice::waitForKeys(int ms) {
    const std::int64_t deadline = port_.nowMs() + std::max(ms, 0);
    for (;;) {
        if (readInput() > 0) return;
        if (resized_ && lastScreen_ != nullptr) {
            restoreBuffer();
            draw(*lastScreen_);
            return;
        }
        const std::int64_t now = port_.nowMs();
        if (ms >= 0 && now >= deadline) return;
        port_.waitForInput(ms < 0 ? -1 : static_cast<int>(deadline - now));
    }
}

void ConsoleBufferDevice::sleep(int ms) {
    if (ms > 0) port_.sleep(ms);
}

void ConsoleBufferDevice::present(const ConsoleScreen& screen) {
    lastScreen_ = &screen;
    readInput();
    if (screen.readingKey() && !queue_.empty()) return;
    if (resized_) restoreBuffer();
    draw(screen);
}

void ConsoleBufferDevice::presentLastFrame(const ConsoleScreen& screen) {
    if (resized_) restoreBuffer();
    draw(screen);
}

void ConsoleBufferDevice::outputChanged(const ConsoleScreen& screen) {
    if (pacer_.frameDue([this] { return port_.nowMs(); })) present(screen);
}

// The grid's buffer again, and every row and the cursor written anew: the
// console may have cut, moved or rewrapped what the buffer held.
void ConsoleBufferDevice::restoreBuffer() {
    resized_ = false;
    const ConsoleSize wanted = gridBufferSize(port_.windowSize());
    if (port_.bufferSize() != wanted) port_.setBufferSize(wanted);
    bufferSize_ = wanted;
    frame_.known = false;
    cursorKnown_ = false;
}

// Only the rows that changed are written, one call per run of them; the
// cursor is moved and shown or hidden only when that changed.
void ConsoleBufferDevice::draw(const ConsoleScreen& screen) {
    pacer_.frameShown();
    for (const RowRun& run : updateFrame(frame_, screen)) port_.writeRows(frame_, run);
    const bool visible = screen.cursorVisible();
    const int row = std::clamp(screen.cursorRow(), 1, ConsoleScreen::rows);
    const int column = std::clamp(screen.cursorColumn(), 1, ConsoleScreen::columns);
    if (visible && (!cursorKnown_ || row != cursorRow_ || column != cursorColumn_)) {
        port_.moveCursor(row, column);
        cursorRow_ = row;
        cursorColumn_ = column;
    }
    if (!cursorKnown_ || visible != cursorVisible_) {
        port_.showCursor(visible);
        cursorVisible_ = visible;
    }
    cursorKnown_ = true;
}

}  // namespace orvantix::win32
