#pragma once
// The program's console on a POSIX terminal: the terminal session (raw mode,
// signals, restoring) under the VT terminal device.

#include <optional>
#include <string>

#include "platform/core/system_console.h"
#include "platform/posix/terminal_session.h"
#include "platform/vt/terminal_device.h"

namespace orvantix {

class TerminalConsole final : public SystemConsole {
public:
    // Ctrl+C and Ctrl+Z, the ending signals, and the terminal's variables.
    static const SystemHelp help;

    // Refuses unless standard input and output are both terminals of a type
    // that can show the screens (not TERM=dumb, TERM set); colours go as RGB
    // when COLORTERM asks for direct colour, and not at all with NO_COLOR; a
    // lone Esc waits as long as ESCDELAY says.
    bool open(std::string& error) override;
    ConsoleDevice& device() override { return *device_; }
    void close(const ConsoleScreen& screen) override;

private:
    TerminalSession session_;
    std::optional<TerminalDevice> device_;
};

}  // namespace orvantix
