// The program's entry point: reads the command line, and either runs the
// declared command it names on the system's backend, or takes the terminal,
// runs the screens on it (in the directory given, if any) and gives it back.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/patterns.h"
#include "console_factory.h"
#include "platform/core/clock.h"
#include "platform/core/console_screen.h"
#include "platform/core/system.h"
#include "platform/core/text_rules.h"
#include "shell/main_loop.h"
#include "shell/program_state.h"

namespace {

// The help texts promise this exit status for usage errors; a start directory that cannot be
// entered, a terminal that cannot be opened and a failed write to standard output give it too.
constexpr int usageError = 2;

// Writes text to standard output; a failed write (a closed pipe, a full disk)
// is reported on standard error and gives the usage error status.
int printText(std::string_view text) {
    if (orvantix::writeToStream(stdout, text)) return 0;
    std::fprintf(stderr, "orvantix: cannot write to standard output: %s\n",
                 orvantix::asOwnMessage(std::strerror(errno)).c_str());
    return usageError;
}

// Goes into the directory the browser is to start in; an error and the usage
// status when it is not one or cannot be entered.
int enterStartDirectory(orvantix::System& system, const std::string& directory) {
    using orvantix::EnterFailure;
    const orvantix::DirectoryEntering entering = system.enterDirectory(directory);
    const std::string shown = "orvantix: " + orvantix::printableText(directory) + ": ";
    switch (entering.failure) {
        case EnterFailure::none:
            return -1;
        case EnterFailure::notFound:
            system.writeText(stderr, shown + "no such directory\n");
            break;
        case EnterFailure::regularFile:
            system.writeText(stderr, shown +
                                         "not a directory (to convert it: orvantix convert "
                                         "PICTURE)\n");
            break;
        case EnterFailure::notDirectory:
            system.writeText(stderr, shown + "not a directory\n");
            break;
        case EnterFailure::refused:
            system.writeText(stderr, shown + "cannot enter it: " + entering.systemText + "\n");
            break;
    }
    return usageError;
}

int runOnTerminal(orvantix::System& system) {
    using namespace orvantix;
    const std::unique_ptr<SystemConsole> console = makeSystemConsole();
    std::string error;
    if (!console->open(error)) {
        system.writeText(stderr, "orvantix: " + error + "\n");
        return usageError;
    }
    ConsoleScreen screen(console->device());
    ProgramState state(screen, system, [&system] { return system.localTime(); });
    const int status = runMainLoop(state);
    console->close(screen);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace orvantix;
    prepareStandardStreams();
    const std::vector<std::string> arguments = programArguments(argc, argv);
    const std::unique_ptr<System> system = makeSystem();
    const LocalTimeSource clock = [&system] { return system->localTime(); };
    Command command = parseCommandLine(arguments, std::getenv("SOURCE_DATE_EPOCH"));
    if (!command.usageError.empty()) {
        system->writeText(stderr, "orvantix: " + command.usageError + "\n");
        return usageError;
    }
    if (command.kind == CommandKind::help)
        return printText(helpOf(command.helpTopic, systemHelp()));
    if (command.kind == CommandKind::version) return printText(versionText());
    if (const CommandDeclaration* declaration = declarationOf(command.kind)) {
        PatternVerdict patterns;
        if (!system->shellExpandsPatterns())
            patterns = expandCommandPatterns(command, *declaration, *system, stderr);
        if (!patterns.run) return patterns.status;
        if (declaration->writesFiles) prepareCommand();
        const int status =
            declaration->run(command, CommandContext{*system, clock, stdout, stderr});
        return std::max(status, patterns.status);
    }
    if (command.directory) {
        if (const int status = enterStartDirectory(*system, *command.directory); status >= 0)
            return status;
    }
    prepareProcess();
    return runOnTerminal(*system);
}
