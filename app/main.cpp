// The program's entry point: checks the command line, takes the terminal,
// runs the screens on it and gives the terminal back.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console_screen.h"
#include "platform/terminal_device.h"
#include "platform/terminal_renderer.h"
#include "platform/terminal_session.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

constexpr int usageError = 2;

constexpr std::string_view versionText = "orvantix " ORVANTIX_VERSION "\n";

constexpr std::string_view helpText =
    R"(Usage: orvantix
       orvantix --help
       orvantix --version

Turns small 24-bit bitmaps into Bascom data tables of RGB565 colours. Run it
without arguments in a terminal: it lists the sub-directories and the .bmp
files of the current directory on an 80 x 25 screen, and converts the picture
you choose in one of three formats.

Keys in the file browser:
  Up, Down   move the highlight
  Enter      go into the directory, or check the picture and open the menu
  Esc        end the program
Keys in the format menu:
  1, 2, 3    convert the picture in that format
  4 to 8     show that the format is not available
  Esc        go back to the file browser
A key pressed during a pause ends it. Ctrl+C ends the program; Ctrl+Z
suspends it and fg resumes it. The terminal is restored either way.

Accepted pictures: Windows bitmaps with a 40-byte information header, 1 plane
and 24 bits per pixel, from 1 x 1 to 176 x 132 pixels, bottom row first.

Formats, with the file each writes for logo.bmp (2 x 1, red then white):
  1  16-bit words         logo.bmp_16.txt    data 63488%, 65535%
  2  high and low bytes   logo.bmp.txt       data 248, 0, 255, 255
  3  run-length triples   logo.bmp_RLE.txt   data 248, 0, 0, 255, 255, 0
The file is written in the picture's directory and replaces a file of the same
name only once it is complete.

Options:
  --help     print this help and exit
  --version  print the name and version and exit

Exit status:
  0  Esc in the file browser, or --help or --version
  2  an unknown argument, standard input or output is not a terminal, or this
     text could not be written
  On SIGINT, SIGTERM, SIGHUP or SIGQUIT the program restores the terminal and
  ends by that same signal.

Environment: COLORTERM=truecolor or 24bit sends the colours as RGB values.

See 'man orvantix' for the full manual.
)";

// Control characters in an argument are shown as \xNN, so a hostile argument
// cannot send sequences to the terminal with the error message.
std::string printableArgument(std::string_view argument) {
    std::string shown;
    for (const char c : argument) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Writes text to standard output; a failed write (a closed pipe, a full disk)
// is reported on standard error and gives the usage error status.
int printText(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (std::fflush(stdout) == 0 && written) return 0;
    std::fprintf(stderr, "orvantix: cannot write to standard output: %s\n", std::strerror(errno));
    return usageError;
}

// ---- Command-line options --------------------------------------------------
// Either no argument, or exactly one of --help and --version; anything else is
// refused before the screen is touched. Returns the exit status when the
// program must end here, -1 to go on.
int handleArguments(int argc, char** argv) {
    if (argc <= 1) return -1;
    const std::string_view option = argv[1];
    if (argc == 2 && option == "--help") return printText(helpText);
    if (argc == 2 && option == "--version") return printText(versionText);
    const bool optionAccepted = option == "--help" || option == "--version";
    const char* unexpected = optionAccepted ? argv[2] : argv[1];
    std::fprintf(stderr, "orvantix: unexpected argument '%s' (see 'orvantix --help')\n",
                 printableArgument(unexpected).c_str());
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
