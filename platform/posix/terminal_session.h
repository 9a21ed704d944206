#pragma once
// The program's hold on the terminal: raw mode, the signals that end, stop,
// resume or resize it, and the restoring of the terminal on every way out.
// The one place that deals with terminal modes and signals.

#include <string>

#include "platform/vt/terminal_device.h"

namespace orvantix {

// Whether standard input and standard output are both terminals.
bool standardStreamsAreTerminals();

// At most one session is open at a time: signal handlers reach its state.
class TerminalSession final : public TerminalPort {
public:
    TerminalSession() = default;
    ~TerminalSession() override;
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Saves the terminal's modes, installs the signal handlers and enters raw
    // mode: no echo, no line editing, no flow control, CR left as CR, Ctrl+C
    // still an interrupt. False, with the reason, when that is not possible.
    bool open(std::string& error);
    // The normal way out: colours reset, cursor shown on the line below the
    // grid, auto-wrap on, the saved modes and signal actions back.
    void close();
    bool isOpen() const { return open_; }

    std::size_t readInput(char* buffer, std::size_t capacity) override;
    void writeOutput(std::string_view bytes) override;
    TerminalEvents wait(int timeoutMs, bool watchInput) override;
    TerminalEvents takeEvents() override;
    TerminalSize size() override;
    std::int64_t nowMs() override;

private:
    bool open_ = false;
};

}  // namespace orvantix
