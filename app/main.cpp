// The program's entry point: reads the command line, and either runs one of
// the commands that need no screen, or takes the terminal, runs the screens on
// it (in the directory given, if any) and gives the terminal back.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "console_factory.h"
#include "platform/core/backend.h"
#include "platform/core/console_screen.h"
#include "platform/core/text_rules.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

// The help texts promise this exit status for usage errors; a start directory that cannot be
// entered, a terminal that cannot be opened and a failed write to standard output give it too.
constexpr int usageError = 2;

// Adjacent string literals are joined while compiling, so ORVANTIX_VERSION has to be a macro that
// expands to a string literal; with "1.2" this would be "orvantix 1.2" and a newline.
constexpr std::string_view versionText = "orvantix " ORVANTIX_VERSION "\n";

// The help text around the paragraphs that the system's backend gives.
constexpr std::string_view helpStart =
    R"(Usage: orvantix [DIRECTORY]
       orvantix convert [-f FORMAT] [-o FILE] [--stamp TIME] [--any-picture]
                        [-v] PICTURE...
       orvantix check [-v] TABLE...
       orvantix decode [-o FILE] [-v] TABLE...
       orvantix --help
       orvantix --version

Turns small 24-bit bitmaps into Bascom data tables of RGB565 colours. Run it
without a command in a terminal: it lists the sub-directories and the .bmp
files of DIRECTORY (the current one by default) on an 80 x 25 screen, and
converts the picture you choose in one of three formats. A directory named
like a command is given as ./convert.

Commands, for scripts and Makefiles ('orvantix COMMAND --help' for more):
  convert  write each picture's table exactly as the screens would
  check    tell whether tables are whole, and what is wrong where
  decode   turn a table back into a 24-bit bitmap of the display's colours

Keys in the file browser:
  Up, Down   move the highlight
  Enter      go into the directory, or check the picture and open the menu
  Esc        end the program
Keys in the format menu:
  1, 2, 3    convert the picture in that format
  4 to 8     show that the format is not available
  Esc        go back to the file browser
)";

// The line break right after the opening bracket is part of the text and leaves a blank line after
// the backend's keys, as long as those end in a newline. The example numbers agree with each
// other: red is 63488 = 248 x 256 + 0 and white is 65535 = 255 x 256 + 255.
constexpr std::string_view helpMiddle = R"(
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

)";

constexpr std::string_view helpEnd = R"(
Examples:
  orvantix ~/pictures
  orvantix convert -f rle --stamp 2024-03-07T09:05:02 pictures/*.bmp
  orvantix check -v pictures/logo.bmp_RLE.txt
  orvantix decode pictures/logo.bmp_RLE.txt -o on-display.bmp

See 'man orvantix' for the full manual.
)";

// The pieces bring their own blank lines: helpMiddle and helpEnd open with a newline, and
// helpMiddle ends with an empty line ahead of the exit statuses.
std::string helpText() {
    const orvantix::SystemHelp& system = orvantix::systemHelp();
    std::string text(helpStart);
    text += system.keys;
    text += helpMiddle;
    text += system.exitStatus;
    // The extra newline goes in only together with the paragraph; added for an empty one, it would
    // leave two blank lines before the examples.
    if (!system.environment.empty()) {
        text += '\n';
        text += system.environment;
    }
    text += helpEnd;
    return text;
}

// Writes text to standard output; a failed write (a closed pipe, a full disk)
// is reported on standard error and gives the usage error status.
int printText(std::string_view text) {
    if (orvantix::writeToStream(stdout, text)) return 0;
    std::fprintf(stderr, "orvantix: cannot write to standard output: %s\n", std::strerror(errno));
    return usageError;
}

constexpr std::string_view convertHelp =
    R"(Usage: orvantix convert [OPTION]... PICTURE...

Writes the table of each picture exactly as the interactive program would:
the same checks and refusals, the same bytes, in the file beside the picture
(logo.bmp gives logo.bmp_16.txt, logo.bmp.txt or logo.bmp_RLE.txt), which
replaces an older table only once it is complete. Each picture is converted
or refused on its own. Quiet when all goes well; each refusal or failure is
one line 'orvantix: PICTURE: what' on standard error.

Options:
  -f, --format FORMAT  words (or 1, the default), bytes (2) or rle (3)
  -o, --output FILE    write the one picture's table to FILE instead; - for
                       standard output
  --stamp TIME         the labels' stamp for YYYY-MM-DDTHH:MM:SS instead of
                       the local time, so a build makes the same bytes every
                       time; SOURCE_DATE_EPOCH (seconds since 1970, taken as
                       UTC) does the same when --stamp is not given
  --any-picture        also read PNG, JPEG, GIF and bitmaps of every header
                       version and depth, with the same size limit; the
                       colours are reduced the same way and transparent parts
                       come out black
  -v, --verbose        name each table written with its byte count, and sum
                       up at the end
  -h, --help           print this help and exit

Examples:
  orvantix convert logo.bmp
  orvantix convert -f rle --stamp 2024-03-07T09:05:02 pictures/*.bmp
  orvantix convert --any-picture -o - photo.png > photo.txt

Exit status: 0 when every table was written, 1 when a picture was refused or
a table not written, 2 for a usage error.
)";

constexpr std::string_view checkHelp =
    R"(Usage: orvantix check [-v] TABLE...

Reads tables of any of the three formats (it tells which from the frame) and
lists every problem as 'TABLE:LINE: what is wrong' on standard output: the
header, the data <width>, <height> line, the entries on each line, the label
lines where they belong, every number in range, the pixels or runs adding up
to width x height, the trailer, CR LF line ends. A whole table gets no line.

Options:
  -v, --verbose  also say of each whole table its format, size and byte
                 count (the one the result screen shows)
  -h, --help     print this help and exit

Example:
  orvantix check -v logo.bmp_16.txt

Exit status: 0 when every table is whole, 1 when one is not or cannot be read,
2 for a usage error.
)";

// Widening as the text describes it: a 5-bit channel of 10000 (16) becomes 10000100 (132), and
// 11111 (31) becomes 255, so full brightness stays full.
constexpr std::string_view decodeHelp =
    R"(Usage: orvantix decode [-o FILE] [-v] TABLE...

Turns each whole table back into a 24-bit bitmap of the colours the display
will show (each RGB565 channel widened to 8 bits by repeating its top bits),
which any image viewer opens. logo.bmp_16.txt gives logo.bmp_16.bmp beside
it; a table with problems gives no picture, and its problems are listed on
standard error as by check.

Options:
  -o, --output FILE  write the one table's picture to FILE instead; - for
                     standard output
  -v, --verbose      name each picture written
  -h, --help         print this help and exit

Example:
  orvantix decode logo.bmp_16.txt -o logo-on-display.bmp

Exit status: 0 when every picture was written, 1 when a table was not whole
or a file could not be read or written, 2 for a usage error.
)";

std::string helpOf(orvantix::CommandKind topic) {
    switch (topic) {
        case orvantix::CommandKind::convert:
            return std::string(convertHelp);
        case orvantix::CommandKind::check:
            return std::string(checkHelp);
        case orvantix::CommandKind::decode:
            return std::string(decodeHelp);
        // Every other topic gets the general help, including a command kind added later without a
        // case of its own.
        default:
            return helpText();
    }
}

// Goes into the directory the browser is to start in; an error and the usage
// status when it is not one or cannot be entered.
int enterStartDirectory(const std::string& directory) {
    using orvantix::printableText;
    // With an error_code the filesystem calls report failure here instead of throwing, so each
    // outcome can become one line on standard error.
    std::error_code error;
    const auto status = std::filesystem::status(directory, error);
    // Asked before error is looked at, because a missing path may set error as well and would
    // otherwise get the vaguer message further down.
    if (status.type() == std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "orvantix: %s: no such directory\n", printableText(directory).c_str());
        return usageError;
    }
    // When the status could not be read, its type says nothing, so this check is skipped and the
    // system's own reason is printed below. The hint about convert is given only for a regular
    // file, not for a device or a socket.
    if (!error && !std::filesystem::is_directory(status)) {
        std::fprintf(stderr, "orvantix: %s: not a directory%s\n", printableText(directory).c_str(),
                     std::filesystem::is_regular_file(status)
                         ? " (to convert it: orvantix convert PICTURE)"
                         : "");
        return usageError;
    }
    // Runs only when reading the status succeeded, so error holds the reason of whichever of the
    // two steps failed; current_path clears it on success.
    if (!error) std::filesystem::current_path(directory, error);
    if (error) {
        std::fprintf(stderr, "orvantix: %s: cannot enter it: %s\n",
                     printableText(directory).c_str(), error.message().c_str());
        return usageError;
    }
    // Negative, so that it cannot be mistaken for an exit status; main goes on to the screens only
    // on such a value.
    return -1;
}

// Objects are destroyed in reverse order: the state goes before the screen it was given, and the
// screen before the console whose device it was made with. Keep the declarations in this order.
int runOnTerminal() {
    using namespace orvantix;
    const std::unique_ptr<SystemConsole> console = makeSystemConsole();
    std::string error;
    // No screen has been made yet, so the reason goes to standard error as a plain line, and close
    // is not called after a failed open.
    if (!console->open(error)) {
        std::fprintf(stderr, "orvantix: %s\n", error.c_str());
        return usageError;
    }
    ConsoleScreen screen(console->device());
    ProgramState state(screen, readLocalTime);
    const int status = runMainLoop(state);
    // The status is kept in a variable so that the terminal is given back before returning, while
    // the screen still exists for close to use.
    console->close(screen);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvantix;
    // Skips the program's name. With argc 3 the range holds two arguments; with argc 0 it starts
    // at argv itself, since argv + 1 would lie beyond the end of the range.
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Command command = parseCommandLine(arguments, std::getenv("SOURCE_DATE_EPOCH"));
    if (!command.usageError.empty()) {
        std::fprintf(stderr, "orvantix: %s\n", command.usageError.c_str());
        return usageError;
    }
    switch (command.kind) {
        case CommandKind::help:
            return printText(helpOf(command.helpTopic));
        case CommandKind::version:
            return printText(versionText);
        case CommandKind::convert:
            // Comes before runConvert so that the signals are handled by the time the first
            // temporary file can exist.
            prepareCommand();
            return runConvert(command, readLocalTime, stdout, stderr);
        case CommandKind::check:
            return runCheck(command, stdout, stderr);
        case CommandKind::decode:
            prepareCommand();
            return runDecode(command, stdout, stderr);
        case CommandKind::interactive:
            break;
    }
    // Done before the console is opened, so a wrong directory is reported as a normal line and the
    // screens never start.
    if (command.directory) {
        if (const int status = enterStartDirectory(*command.directory); status >= 0) return status;
    }
    prepareProcess();
    return runOnTerminal();
}
