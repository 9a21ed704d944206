#include "platform/vt/terminal_device.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace orvantix {

namespace {

// text broken between words into lines of at most width characters (ASCII);
// a word longer than a line is broken where the line ends.
std::vector<std::string> wrapWords(const std::string& text, std::size_t width) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        std::string word = text.substr(at, end - at);
        at = end + 1;
        while (word.size() > width) {
            if (!line.empty()) lines.push_back(std::exchange(line, {}));
            lines.push_back(word.substr(0, width));
            word.erase(0, width);
        }
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > width)
            lines.push_back(std::exchange(line, {}));
        line += line.empty() ? word : " " + word;
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> smallTerminalNotice(TerminalSize size) {
    const std::string needed =
        std::to_string(ConsoleScreen::columns) + " x " + std::to_string(ConsoleScreen::rows);
    const std::string now = std::to_string(size.columns) + " x " + std::to_string(size.rows);
    const std::string wordings[] = {
        "Terminal is " + now + " - ORVANTIX needs at least " + needed +
            ". Please enlarge it, or press Ctrl+C to quit.",
        "ORVANTIX needs " + needed + " (now " + now + "). Enlarge, or Ctrl+C to quit.",
        "Needs " + needed + ". Ctrl+C quits.",
        "Ctrl+C quits",
    };
    const std::size_t width = static_cast<std::size_t>(std::max(size.columns, 1));
    const std::size_t rows = static_cast<std::size_t>(std::max(size.rows, 1));
    std::vector<std::string> lines;
    for (const std::string& wording : wordings) {
        lines = wrapWords(wording, width);
        if (lines.size() <= rows) return lines;
    }
    lines.resize(rows);
    return lines;
}

TerminalDevice::TerminalDevice(TerminalPort& port, ColourMode mode, int escapeDelayMs)
    : port_(port), mode_(mode) {
    decoder_.escapeDelayMs = escapeDelayMs;
}

// Reads what the terminal holds, decodes it and queues the keys, the lone
// Esc and the broken sequences whose time is up included; returns how many
// keys joined the queue.
std::size_t TerminalDevice::readAvailableInput() {
    std::array<char, readChunk> buffer;
    decoded_.clear();
    for (;;) {
        const std::size_t n = port_.readInput(buffer.data(), buffer.size());
        if (n == 0) break;
        feedKeyBytes(decoder_, std::string_view(buffer.data(), n), port_.nowMs(), decoded_);
        if (n < buffer.size()) break;
    }
    flushKeyDecoder(decoder_, port_.nowMs(), decoded_);
    for (const KeyCode key : decoded_) queue_.push(key);
    return decoded_.size();
}

void TerminalDevice::takeKeys() { readAvailableInput(); }

// Returns once a key is queued, the time is up, or a resize or resume has
// been handled. A lone ESC still inside the decoder shortens the wait to its
// deadline, so it becomes Esc on time.
void TerminalDevice::waitForKeys(int ms) {
    const std::optional<std::int64_t> deadline =
        ms < 0 ? std::nullopt : std::optional<std::int64_t>(port_.nowMs() + ms);
    for (;;) {
        if (readAvailableInput() > 0) return;
        const std::int64_t now = port_.nowMs();
        if (deadline && now >= *deadline) return;
        std::optional<std::int64_t> until = deadline;
        if (const auto sequenceEnd = keyDecoderDeadline(decoder_))
            until = until ? std::min(*until, *sequenceEnd) : *sequenceEnd;
        const int timeout =
            until ? static_cast<int>(std::max<std::int64_t>(*until - now, 0)) : -1;
        const TerminalEvents events = port_.wait(timeout, true);
        if (events.resized || events.resumed) {
            repaintAfterEvents(events);
            return;
        }
    }
}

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

// A screen presented for a key read while a key is already waiting would be
// replaced at once: that key is applied first, and only the screen that
// finally waits for a key with none left is sent.
void TerminalDevice::present(const ConsoleScreen& screen) {
    lastScreen_ = &screen;
    takeEvents(port_.takeEvents());
    if (screen.readingKey() && !queue_.empty()) return;
    waitUntilLargeEnough();
    draw(screen);
}

void TerminalDevice::outputChanged(const ConsoleScreen& screen) {
    if (pacer_.frameDue([this] { return port_.nowMs(); })) present(screen);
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

// Shows the notice and sleeps until a resize makes room. Keys typed while it
// is shown are read and dropped: the screen they would act on cannot be seen,
// and a key kept for later would act unseen the moment the grid is back (an
// Esc would quit). Ctrl+C still ends the program. The grid is repainted whole
// afterwards.
void TerminalDevice::waitUntilLargeEnough() {
    if (largeEnough()) return;
    readAvailableInput();  // typed while the screen could still be seen
    bool noticeShown = false;
    while (!largeEnough()) {
        if (!noticeShown) {
            std::string notice;
            notice += escapes::resetAttributes;
            notice += escapes::cursorHome;
            notice += escapes::clearScreen;
            const std::vector<std::string> lines = smallTerminalNotice(size_);
            for (std::size_t row = 0; row < lines.size(); ++row) {
                notice += escapes::controlSequenceIntroducer;
                notice += std::to_string(row + 1) + ";1H";
                notice += lines[row];
            }
            port_.writeOutput(notice);
            forgetPicture(picture_);
            noticeShown = true;
        }
        const TerminalEvents events = port_.wait(-1, true);
        if (events.input) dropTypedInput();
        if (events.resized || events.resumed) {
            takeEvents(events);
            noticeShown = false;
        }
    }
}

// Reads what the terminal holds and forgets it, a sequence begun included.
void TerminalDevice::dropTypedInput() {
    std::array<char, readChunk> buffer;
    while (port_.readInput(buffer.data(), buffer.size()) == buffer.size()) {
    }
    const int delay = decoder_.escapeDelayMs;
    decoder_ = KeyDecoder{};
    decoder_.escapeDelayMs = delay;
}

void TerminalDevice::draw(const ConsoleScreen& screen) {
    const std::string frame = renderFrame(picture_, screen, mode_);
    if (!frame.empty()) port_.writeOutput(frame);
    pacer_.frameShown();
}

void TerminalDevice::repaintAfterEvents(const TerminalEvents& events) {
    takeEvents(events);
    if (lastScreen_ != nullptr) present(*lastScreen_);
}

}  // namespace orvantix
