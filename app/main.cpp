// The program's entry point: reads the command line, and either runs the
// declared command it names on the system's backend, or takes the terminal,
// runs the screens on it (in the directory given, if any) and gives it back.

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
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "console_factory.h"
#include "platform/core/backend.h"
#include "platform/core/console_screen.h"
#include "platform/core/text_rules.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

constexpr int usageError = 2;

// Writes text to standard output; a failed write (a closed pipe, a full disk)
// is reported on standard error and gives the usage error status.
int printText(std::string_view text) {
    if (orvantix::writeToStream(stdout, text)) return 0;
    std::fprintf(stderr, "orvantix: cannot write to standard output: %s\n", std::strerror(errno));
    return usageError;
}

// Goes into the directory the browser is to start in; an error and the usage
// status when it is not one or cannot be entered.
int enterStartDirectory(const std::string& directory) {
    using orvantix::printableText;
    std::error_code error;
    const auto status = std::filesystem::status(directory, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "orvantix: %s: no such directory\n", printableText(directory).c_str());
        return usageError;
    }
    if (!error && !std::filesystem::is_directory(status)) {
        std::fprintf(stderr, "orvantix: %s: not a directory%s\n", printableText(directory).c_str(),
                     std::filesystem::is_regular_file(status)
                         ? " (to convert it: orvantix convert PICTURE)"
                         : "");
        return usageError;
    }
    if (!error) std::filesystem::current_path(directory, error);
    if (error) {
        std::fprintf(stderr, "orvantix: %s: cannot enter it: %s\n",
                     printableText(directory).c_str(), error.message().c_str());
        return usageError;
    }
    return -1;
}

int runOnTerminal() {
    using namespace orvantix;
    const std::unique_ptr<SystemConsole> console = makeSystemConsole();
    std::string error;
    if (!console->open(error)) {
        std::fprintf(stderr, "orvantix: %s\n", error.c_str());
        return usageError;
    }
    ConsoleScreen screen(console->device());
    ProgramState state(screen, readLocalTime);
    const int status = runMainLoop(state);
    console->close(screen);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvantix;
    const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const Command command = parseCommandLine(arguments, std::getenv("SOURCE_DATE_EPOCH"));
    if (!command.usageError.empty()) {
        std::fprintf(stderr, "orvantix: %s\n", command.usageError.c_str());
        return usageError;
    }
    if (command.kind == CommandKind::help)
        return printText(helpOf(command.helpTopic, systemHelp()));
    if (command.kind == CommandKind::version) return printText(versionText());
    if (const CommandDeclaration* declaration = declarationOf(command.kind)) {
        if (declaration->writesFiles) prepareCommand();
        return declaration->run(command, CommandContext{readLocalTime, stdout, stderr});
    }
    if (command.directory) {
        if (const int status = enterStartDirectory(*command.directory); status >= 0) return status;
    }
    prepareProcess();
    return runOnTerminal();
}
