#pragma once
// The commands that run without a screen, each declared once: its name, its
// options, its help and the function that runs it. The parser, the help and
// the program's dispatch all read these declarations.

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "platform/core/clock.h"
#include "platform/core/system.h"

namespace orvantix {

// An option as the command line spells it. apply gives the option's value to
// the command; it returns the usage error's message, or none when it took it.
struct Option {
    char shortName;  // '\0' for an option with a long name only
    std::string_view longName;
    std::string_view valueName;  // as the help shows the value; "" for none
    std::optional<std::string> (*apply)(Command& command, const std::string& value);
    // The value may be left out (--fit, or --fit=64x48), and is then given to
    // apply as ""; it is never taken from the next argument.
    bool valueOptional = false;
};

// An option of one command with what it does there, the help's lines after
// the option's column, each line but the last ending in "\n".
struct CommandOption {
    const Option* option;
    std::string_view help;
};

// What a command needs when it runs: the system its files are in, the clock
// for label stamps, standard output and standard error.
struct CommandContext {
    System& system;  // every file the command reads or writes goes through it
    const LocalTimeSource& clock;
    std::FILE* out;
    std::FILE* err;
};

struct CommandDeclaration {
    CommandKind kind;
    std::string_view name;
    std::string_view operands;  // "PICTURE...": what the command takes, as the usage shows it
    std::string_view operand;   // "picture": one of them, as the usage errors name it
    std::vector<std::string>& (*operandsIn)(Command& command);  // where the parser puts them
    std::span<const CommandOption> options;
    std::string_view summary;      // its line in the program's list of commands
    std::string_view description;  // its help's first paragraph, whole lines
    // Its help's examples and the one the program's help gives, as on POSIX
    // systems without the program's name; the help writes them for the system.
    std::span<const std::string_view> examples;
    std::string_view programExample;
    std::string_view exitStatus;  // its help's last paragraph, whole lines
    bool writesFiles;             // the backend guards the files it writes against signals
    int (*run)(const Command& command, const CommandContext& context);
};

// Every command, in the order the help lists them.
std::span<const CommandDeclaration> commandDeclarations();

// The command of that name, or of that kind; none for another.
const CommandDeclaration* commandNamed(std::string_view name);
const CommandDeclaration* declarationOf(CommandKind kind);

}  // namespace orvantix
