#include "platform/posix/terminal_console.h"

#include <cstdlib>
#include <optional>
#include <utility>

namespace orvantix {

const SystemHelp TerminalConsole::help = {
    R"(A key pressed during a pause ends it. Ctrl+C ends the program; Ctrl+Z
suspends it and fg resumes it. The terminal is restored either way.
)",
    R"(Exit status:
  0  Esc in the file browser, a command that did all it was asked, or --help
     or --version
  1  a command that refused a picture, found a table not whole, or could not
     read or write a file
  2  an unknown argument, a DIRECTORY that is none, standard input or output
     is not a terminal, the terminal cannot show the screens (TERM unset or
     dumb), or this text could not be written
  On SIGINT, SIGTERM, SIGHUP or SIGQUIT the program restores the terminal and
  ends by that same signal.
)",
    R"(Environment:
  COLORTERM  truecolor or 24bit: the colours are sent as RGB values
  ESCDELAY   how long, in milliseconds, a lone Esc waits for the rest of a
             key's sequence before it counts as Esc (default 500, at most
             10000); shorten it on a fast local terminal
  NO_COLOR   set and not empty: no colours at all; the banner, the bars and
             the highlighted row are shown in reverse video instead
  SOURCE_DATE_EPOCH  seconds since 1970 (UTC): the label stamp of convert
  TERM       the terminal's type; unset or dumb, the program does not start
)",
    "orvantix",
    '/',
    "~/pictures",
    "See 'man orvantix' for the full manual.\n",
};

bool TerminalConsole::open(std::string& error) {
    if (!standardStreamsAreTerminals()) {
        error = "standard input and output must be a terminal";
        return false;
    }
    if (std::optional<std::string> refusal = terminalTypeRefusal(std::getenv("TERM"))) {
        error = std::move(*refusal);
        return false;
    }
    if (!session_.open(error)) return false;
    device_.emplace(session_, colourModeFor(std::getenv("COLORTERM"), std::getenv("NO_COLOR")),
                    escapeDelayFor(std::getenv("ESCDELAY")));
    return true;
}

void TerminalConsole::close(const ConsoleScreen& screen) {
    if (device_) device_->presentLastFrame(screen);
    session_.close();
    device_.reset();
}

}  // namespace orvantix
