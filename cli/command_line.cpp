#include "cli/command_line.h"

#include <array>
#include <cstdint>

#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

// The options a command takes. An option with a value takes it from the rest
// of the argument (-fbytes, --format=bytes) or from the next one.
struct Option {
    char shortName;
    std::string_view longName;
    bool takesValue;
};

constexpr Option helpOption{'h', "help", false};
constexpr Option verboseOption{'v', "verbose", false};
constexpr Option formatOption{'f', "format", true};
constexpr Option outputOption{'o', "output", true};
constexpr Option stampOption{'\0', "stamp", true};
constexpr Option anyPictureOption{'\0', "any-picture", false};

constexpr std::array convertOptions = {helpOption,   verboseOption, formatOption,
                                       outputOption, stampOption,   anyPictureOption};
constexpr std::array checkOptions = {helpOption, verboseOption};
constexpr std::array decodeOptions = {helpOption, verboseOption, outputOption};

std::optional<OutputFormat> formatNamed(std::string_view text) {
    for (const OutputFormat format : allFormats)
        if (text == factsOf(format).name ||
            (text.size() == 1 && text[0] - '0' == menuEntryOf(format)))
            return format;
    return std::nullopt;
}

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
    template <std::size_t N>
    std::vector<std::string> readArguments(const std::array<Option, N>& options) {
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

    template <std::size_t N>
    void readLongOption(const std::array<Option, N>& options, const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const std::string_view name = std::string_view(argument).substr(2, equals - 2);
        for (const Option& option : options) {
            if (option.longName != name) continue;
            if (!option.takesValue) {
                if (equals != std::string::npos)
                    fail("option '--" + std::string(name) + "' takes no value");
                else
                    take(option, "");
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

    template <std::size_t N>
    void readShortOptions(const std::array<Option, N>& options, const std::string& argument) {
        for (std::size_t i = 1; i < argument.size() && !failed(); ++i) {
            const Option* found = nullptr;
            for (const Option& option : options)
                if (option.shortName != '\0' && option.shortName == argument[i]) found = &option;
            if (found == nullptr) {
                fail("unexpected argument '" + printableText(argument) + "'");
                return;
            }
            if (!found->takesValue) {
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
        if (option.longName == "help") {
            command.helpTopic = command.kind;
            command.kind = CommandKind::help;
        } else if (option.longName == "verbose") {
            command.verbose = true;
        } else if (option.longName == "any-picture") {
            command.convert.anyPicture = true;
        } else if (option.longName == "output") {
            command.output = value;
        } else if (option.longName == "format") {
            const std::optional<OutputFormat> format = formatNamed(value);
            if (!format)
                fail("unknown format '" + printableText(value) +
                     "': words, bytes or rle (or 1, 2, 3)");
            else
                command.convert.format = *format;
        } else if (option.longName == "stamp") {
            const std::optional<LocalTime> stamp = momentOfStamp(value);
            if (!stamp)
                fail("the stamp '" + printableText(value) +
                     "' is not a date and time YYYY-MM-DDTHH:MM:SS");
            else
                command.convert.stamp = stamp;
        }
    }

    void parseConvert(const char* sourceDateEpoch) {
        const std::vector<std::string> operands = readArguments(convertOptions);
        if (failed() || command.kind == CommandKind::help) return;
        ConvertRequest& request = command.convert;
        request.pictures = operands;
        request.output = command.output;
        if (request.pictures.empty()) return fail("convert needs at least one picture");
        if (request.output && request.pictures.size() > 1)
            return fail("--output takes one picture, not " +
                        std::to_string(request.pictures.size()));
        if (request.output && request.output->empty()) return fail("--output needs a file name");
        if (request.stamp || sourceDateEpoch == nullptr) return;
        request.stamp = momentOfEpoch(sourceDateEpoch);
        if (!request.stamp)
            fail("SOURCE_DATE_EPOCH '" + printableText(sourceDateEpoch) +
                 "' is not a count of seconds since 1970 up to the year 9999");
    }

    void parseCheck() {
        command.tables = readArguments(checkOptions);
        if (failed() || command.kind == CommandKind::help) return;
        if (command.tables.empty()) fail("check needs at least one table");
    }

    void parseDecode() {
        command.tables = readArguments(decodeOptions);
        if (failed() || command.kind == CommandKind::help) return;
        if (command.tables.empty()) return fail("decode needs at least one table");
        if (command.output && command.tables.size() > 1)
            return fail("--output takes one table, not " + std::to_string(command.tables.size()));
        if (command.output && command.output->empty()) fail("--output needs a file name");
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
    switch (kind) {
        case CommandKind::convert:
            return "convert";
        case CommandKind::check:
            return "check";
        case CommandKind::decode:
            return "decode";
        default:
            return "";
    }
}

Command parseCommandLine(const std::vector<std::string>& arguments, const char* sourceDateEpoch) {
    Parser parser{arguments, 0, Command{}};
    if (arguments.empty()) return parser.command;
    const std::string& first = arguments[0];
    for (const CommandKind kind : {CommandKind::convert, CommandKind::check, CommandKind::decode}) {
        if (first != commandName(kind)) continue;
        parser.command.kind = kind;
        parser.next = 1;
        if (kind == CommandKind::convert) parser.parseConvert(sourceDateEpoch);
        if (kind == CommandKind::check) parser.parseCheck();
        if (kind == CommandKind::decode) parser.parseDecode();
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
