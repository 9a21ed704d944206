#include "cli/command_line.h"

#include <cstdint>

#include "cli/command_table.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

struct Parser {
    const std::vector<std::string>& arguments;
    std::size_t next = 0;
    Command command;

    bool failed() const { return !command.usageError.empty(); }

    void fail(const std::string& message) {
        if (failed()) return;
        const std::string_view name = commandName(command.kind);
        command.usageError = message + " (see 'orvantix " +
                             (name.empty() ? std::string() : std::string(name) + " ") + "--help')";
    }

    // Reads the options and operands of a command in any order; "--" ends the
    // options, and "-" alone is an operand. Returns the operands.
    std::vector<std::string> readArguments(std::span<const CommandOption> options) {
        std::vector<std::string> operands;
        bool optionsEnded = false;
        while (next < arguments.size() && !failed()) {
            const std::string& argument = arguments[next++];
            if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
                operands.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument.starts_with("--")) {
                readLongOption(options, argument);
            } else {
                readShortOptions(options, argument);
            }
        }
        return operands;
    }

    void readLongOption(std::span<const CommandOption> options, const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(2, equals - 2);
        for (const CommandOption& entry : options) {
            const Option& option = *entry.option;
            if (option.longName != name) continue;
            if (option.valueName.empty()) {
                if (equals != std::string::npos)
                    fail("option '--" + std::string(name) + "' takes no value");
                else
                    take(option, "");
                return;
            }
            if (option.valueOptional) {
                if (equals == std::string::npos)
                    take(option, "");
                else if (equals + 1 == argument.size())
                    fail("option '--" + std::string(name) + "=' needs a value after '='");
                else
                    take(option, argument.substr(equals + 1));
                return;
            }
            if (equals != std::string::npos) {
                take(option, argument.substr(equals + 1));
            } else if (next < arguments.size()) {
                take(option, arguments[next++]);
            } else {
                fail("option '--" + std::string(name) + "' needs a value");
            }
            return;
        }
        fail("unexpected argument '" + printableText(argument) + "'");
    }

    void readShortOptions(std::span<const CommandOption> options, const std::string& argument) {
        for (std::size_t i = 1; i < argument.size() && !failed(); ++i) {
            const Option* found = nullptr;
            for (const CommandOption& entry : options)
                if (entry.option->shortName != '\0' && entry.option->shortName == argument[i])
                    found = entry.option;
            if (found == nullptr) {
                fail("unexpected argument '" + printableText(argument) + "'");
                return;
            }
            if (found->valueName.empty()) {
                take(*found, "");
                continue;
            }
            if (i + 1 < argument.size()) {
                take(*found, argument.substr(i + 1));
            } else if (next < arguments.size()) {
                take(*found, arguments[next++]);
            } else {
                // Built by appending: GCC 12 warns falsely on a sum of a
                // literal, a character and a literal.
                std::string message = "option '-";
                message += found->shortName;
                message += "' needs a value";
                fail(message);
            }
            return;
        }
    }

    void take(const Option& option, const std::string& value) {
        if (const std::optional<std::string> error = option.apply(command, value)) fail(*error);
    }

    // The operands of a command once its options are read: at least one, and
    // only one when --output names where its result goes.
    void parseCommand(const CommandDeclaration& declaration, const char* sourceDateEpoch) {
        const std::vector<std::string> operands = readArguments(declaration.options);
        if (failed() || command.kind == CommandKind::help) return;
        const std::string operand(declaration.operand);
        declaration.operandsIn(command) = operands;
        if (operands.empty())
            return fail(std::string(declaration.name) + " needs at least one " + operand);
        if (command.output && operands.size() > 1)
            return fail("--output takes one " + operand + ", not " +
                        std::to_string(operands.size()));
        if (command.output && command.output->empty()) return fail("--output needs a file name");
        if (takesStamp(declaration)) readSourceDateEpoch(sourceDateEpoch);
    }

    static bool takesStamp(const CommandDeclaration& declaration) {
        for (const CommandOption& entry : declaration.options)
            if (entry.option->longName == "stamp") return true;
        return false;
    }

    // SOURCE_DATE_EPOCH fixes the stamp unless --stamp did.
    void readSourceDateEpoch(const char* sourceDateEpoch) {
        ConvertRequest& request = command.convert;
        if (request.stamp || sourceDateEpoch == nullptr) return;
        request.stamp = momentOfEpoch(sourceDateEpoch);
        if (!request.stamp)
            fail("SOURCE_DATE_EPOCH '" + printableText(sourceDateEpoch) +
                 "' is not a count of seconds since 1970 up to the year 9999");
    }

    // No command: --help, --version, or at most one directory to start in.
    void parseTopLevel() {
        const std::string& first = arguments[0];
        if (first == "--help" || first == "-h" || first == "--version") {
            command.kind = first == "--version" ? CommandKind::version : CommandKind::help;
            if (arguments.size() > 1)
                fail("unexpected argument '" + printableText(arguments[1]) + "'");
            return;
        }
        std::size_t at = 0;
        if (first == "--") ++at;
        if (at < arguments.size()) {
            const std::string& directory = arguments[at];
            if ((at == 0 && directory.starts_with("-") && directory != "-") || directory.empty())
                return fail("unexpected argument '" + printableText(directory) + "'");
            command.directory = directory;
            ++at;
        }
        if (at < arguments.size())
            fail("unexpected argument '" + printableText(arguments[at]) + "'");
    }
};

}  // namespace

std::string_view commandName(CommandKind kind) {
    const CommandDeclaration* declaration = declarationOf(kind);
    return declaration == nullptr ? std::string_view() : declaration->name;
}

Command parseCommandLine(const std::vector<std::string>& arguments, const char* sourceDateEpoch) {
    Parser parser{arguments, 0, Command{}};
    if (arguments.empty()) return parser.command;
    if (const CommandDeclaration* declaration = commandNamed(arguments[0])) {
        parser.command.kind = declaration->kind;
        parser.next = 1;
        parser.parseCommand(*declaration, sourceDateEpoch);
        return parser.command;
    }
    parser.parseTopLevel();
    return parser.command;
}

// Days to a civil date after the well-known algorithm on 400-year eras; the
// count is never negative here, so plain division serves.
std::optional<LocalTime> momentOfEpoch(std::string_view seconds) {
    constexpr std::uint64_t endOfYear9999 = 253402300800ULL;
    if (seconds.empty() || seconds.size() > 12) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : seconds) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value >= endOfYear9999) return std::nullopt;
    const std::uint64_t days = value / 86400;
    const std::uint64_t secondOfDay = value % 86400;
    const std::uint64_t z = days + 719468;
    const std::uint64_t era = z / 146097;
    const std::uint64_t dayOfEra = z - era * 146097;
    const std::uint64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint64_t monthIndex = (5 * dayOfYear + 2) / 153;  // from March
    LocalTime t;
    t.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    t.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    t.year = static_cast<int>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    return t;
}

}  // namespace orvantix
