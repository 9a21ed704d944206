#pragma once
// The command line taken apart: which command, its options and its operands,
// or the usage error that ends the program with status 2. No file is looked
// at here; the commands themselves find out what their operands are.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/fit.h"
#include "platform/core/clock.h"
#include "writers/data_file_writer.h"

namespace orvantix {

enum class CommandKind { interactive, help, version, convert, check, decode };

// The format convert writes when no --format names one.
constexpr OutputFormat defaultFormat = OutputFormat::words;

struct ConvertRequest {
    OutputFormat format = defaultFormat;
    std::optional<std::string> output;  // "-" for standard output
    // The label stamp's moment; none for the local time at each table.
    std::optional<LocalTime> stamp;
    bool anyPicture = false;
    // The name every table's labels begin with; empty for "bildname:" and the
    // stamp's labels.
    std::string labelName;
    // The box a larger picture is scaled down to fit; none to take it as it is.
    std::optional<PictureBox> fit;
    bool dither = false;  // colours reduced by error diffusion
    std::vector<std::string> pictures;
};

struct Command {
    CommandKind kind = CommandKind::interactive;
    // interactive: the directory to start in; none for the current one.
    std::optional<std::string> directory;
    // help: the command whose help is asked for; interactive for the whole.
    CommandKind helpTopic = CommandKind::interactive;
    bool verbose = false;
    ConvertRequest convert;
    std::vector<std::string> tables;    // check and decode
    std::optional<std::string> output;  // decode; "-" for standard output
    // Non-empty for a usage error: the message after "orvantix: ".
    std::string usageError;
};

// Takes apart the arguments after the program name. sourceDateEpoch is the
// environment's SOURCE_DATE_EPOCH (nullptr when unset); it fixes the stamp
// unless --stamp does.
Command parseCommandLine(const std::vector<std::string>& arguments, const char* sourceDateEpoch);

// The command's name on the command line: "convert", "check", "decode"; "" for
// the others.
std::string_view commandName(CommandKind kind);

// The moment a count of seconds since 1970-01-01 00:00:00 UTC stands for, in
// UTC; none for a text that is not such a count or lies beyond the year 9999.
std::optional<LocalTime> momentOfEpoch(std::string_view seconds);

}  // namespace orvantix
