// The program's entry point: checks the command line, takes the terminal,
// runs the screens on it and gives the terminal back.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/clock.h"
#include "platform/console_screen.h"
#include "platform/terminal_device.h"
#include "platform/terminal_renderer.h"
#include "platform/terminal_session.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

constexpr int usageError = 2;

// ---- Command-line options --------------------------------------------------
// The program takes none yet; any argument is refused before the screen is
// touched. Returns the exit status when the program must end here, -1 to go on.
int handleArguments(int argc, char** argv) {
    if (argc <= 1) return -1;
    std::fprintf(stderr, "orvantix: unexpected argument '%s' (see 'orvantix --help')\n", argv[1]);
    return usageError;
}
// ----------------------------------------------------------------------------

int runOnTerminal() {
    using namespace orvantix;
    if (!standardStreamsAreTerminals()) {
        std::fputs("orvantix: standard input and output must be a terminal\n", stderr);
        return usageError;
    }
    TerminalSession session;
    std::string error;
    if (!session.open(error)) {
        std::fprintf(stderr, "orvantix: %s\n", error.c_str());
        return usageError;
    }
    TerminalDevice device(session, colourModeFor(std::getenv("COLORTERM")));
    ConsoleScreen screen(device);
    ProgramState state(screen, readLocalTime);
    const int status = runMainLoop(state);
    device.presentLastFrame(screen);
    session.close();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int status = handleArguments(argc, argv); status >= 0) return status;
    return runOnTerminal();
}
