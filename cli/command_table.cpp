#include "cli/command_table.h"

#include <array>

#include "cli/commands.h"
#include "platform/core/text_rules.h"
#include "writers/data_file_writer.h"
#include "writers/label_name.h"

namespace orvantix {

namespace {

// The formats of the table as the format option's texts name them, each by
// its name and its number (one digit, as the option takes it): put gets the
// pieces in turn, and the formats are listed as "a, b or c".
static_assert(std::size(formatFacts) <= 9);
template <typename Put>
constexpr void putFormatList(Put put, bool withNumbers) {
    for (std::size_t i = 0; i < std::size(formatFacts); ++i) {
        const FormatFacts& facts = formatFacts[i];
        if (i > 0) put(i + 1 == std::size(formatFacts) ? " or " : ", ");
        put(facts.name);
        if (!withNumbers) continue;
        const bool isDefault = facts.format == defaultFormat;
        const char digit = static_cast<char>('0' + menuEntryOf(facts.format));
        put(isDefault ? " (or " : " (");
        put(std::string_view(&digit, 1));
        put(isDefault ? ", the default)" : ")");
    }
}

// "words (or 1, the default), bytes (2) or rle (3)", made once at compile time
// so the option's help stands in the constant declarations below.
constexpr std::size_t formatOptionHelpLength = [] {
    std::size_t length = 0;
    putFormatList([&length](std::string_view piece) { length += piece.size(); }, true);
    return length;
}();
constexpr auto formatOptionHelpText = [] {
    std::array<char, formatOptionHelpLength> text{};
    std::size_t at = 0;
    putFormatList(
        [&](std::string_view piece) {
            for (const char c : piece) text[at++] = c;
        },
        true);
    return text;
}();
constexpr std::string_view formatOptionHelp(formatOptionHelpText.data(),
                                            formatOptionHelpText.size());

// "words, bytes or rle (or 1, 2, 3)": what an unknown format's error offers.
std::string formatChoices() {
    std::string text;
    putFormatList([&text](std::string_view piece) { text.append(piece); }, false);
    text += " (or ";
    for (const FormatFacts& facts : formatFacts) {
        if (facts.format != formatFacts[0].format) text += ", ";
        text += std::to_string(menuEntryOf(facts.format));
    }
    return text + ")";
}

std::optional<OutputFormat> formatNamed(std::string_view text) {
    for (const OutputFormat format : allFormats)
        if (text == factsOf(format).name ||
            (text.size() == 1 && text[0] - '0' == menuEntryOf(format)))
            return format;
    return std::nullopt;
}

// ---- the options -------------------------------------------------------------

constexpr Option helpOption{'h', "help", "", [](Command& command, const std::string&) {
                                command.helpTopic = command.kind;
                                command.kind = CommandKind::help;
                                return std::optional<std::string>();
                            }};
constexpr Option verboseOption{'v', "verbose", "", [](Command& command, const std::string&) {
                                   command.verbose = true;
                                   return std::optional<std::string>();
                               }};
// convert keeps the destination in its request, decode in the command.
constexpr Option outputOption{'o', "output", "FILE",
                              [](Command& command, const std::string& value) {
                                  command.output = value;
                                  command.convert.output = value;
                                  return std::optional<std::string>();
                              }};
constexpr Option formatOption{
    'f', "format", "FORMAT", [](Command& command, const std::string& value) {
        const std::optional<OutputFormat> format = formatNamed(value);
        if (!format)
            return std::optional<std::string>("unknown format '" + printableText(value) +
                                              "': " + formatChoices());
        command.convert.format = *format;
        return std::optional<std::string>();
    }};
constexpr Option stampOption{
    '\0', "stamp", "TIME", [](Command& command, const std::string& value) {
        const std::optional<LocalTime> stamp = momentOfStamp(value);
        if (!stamp)
            return std::optional<std::string>("the stamp '" + printableText(value) +
                                              "' is not a date and time YYYY-MM-DDTHH:MM:SS");
        command.convert.stamp = stamp;
        return std::optional<std::string>();
    }};
constexpr Option nameOption{
    '\0', "name", "NAME", [](Command& command, const std::string& value) {
        const LabelNameFault fault = labelNameFault(value);
        if (fault != LabelNameFault::none)
            return std::optional<std::string>(labelNameFaultText(fault, value));
        command.convert.labelName = value;
        return std::optional<std::string>();
    }};
constexpr Option anyPictureOption{'\0', "any-picture", "",
                                  [](Command& command, const std::string&) {
                                      command.convert.anyPicture = true;
                                      return std::optional<std::string>();
                                  }};

constexpr Option fitOption{
    '\0', "fit", "WxH",
    [](Command& command, const std::string& value) {
        if (value.empty()) {
            command.convert.fit = displayBox;
            return std::optional<std::string>();
        }
        command.convert.fit = boxNamed(value);
        if (!command.convert.fit)
            return std::optional<std::string>(
                "the box '" + printableText(value) +
                "' is not WIDTHxHEIGHT within 1x1 to 176x132, such as 176x132");
        return std::optional<std::string>();
    },
    true};
constexpr Option ditherOption{'\0', "dither", "", [](Command& command, const std::string&) {
                                  command.convert.dither = true;
                                  return std::optional<std::string>();
                              }};

constexpr std::string_view helpLine = "print this help and exit";

// ---- convert -----------------------------------------------------------------

constexpr std::array convertOptions = {
    CommandOption{&formatOption, formatOptionHelp},
    CommandOption{&outputOption,
                  "write the one picture's table to FILE instead; - for\n"
                  "standard output"},
    CommandOption{&stampOption,
                  "the labels' stamp for YYYY-MM-DDTHH:MM:SS instead of\n"
                  "the local time, so a build makes the same bytes every\n"
                  "time; SOURCE_DATE_EPOCH (seconds since 1970, taken as\n"
                  "UTC) does the same when --stamp is not given"},
    CommandOption{&nameOption,
                  "begin the labels with NAME (NAME:, NAME_1:, ...,\n"
                  "filled with blanks, not NUL bytes), so that one\n"
                  "program can include tables of several pictures: a\n"
                  "letter, then letters, digits and _, at most 16"},
    CommandOption{&anyPictureOption,
                  "also read PNG, JPEG, GIF and bitmaps of every header\n"
                  "version and depth, with the same size limit; the\n"
                  "colours are reduced the same way and transparent parts\n"
                  "come out black"},
    CommandOption{&fitOption,
                  "scale a larger picture down to fit WxH (176x132, the\n"
                  "display, when left out), its aspect kept; a bitmap\n"
                  "refused only for its size is read without --any-picture"},
    CommandOption{&ditherOption,
                  "reduce the colours by error diffusion, so that dark\n"
                  "gradients keep their shades instead of banding"},
    CommandOption{&verboseOption,
                  "name each table written with its byte count, the\n"
                  "program memory its data take and its size, and sum up\n"
                  "at the end"},
    CommandOption{&helpOption, helpLine},
};

constexpr std::array<std::string_view, 4> convertExamples = {
    "convert logo.bmp",
    "convert -f rle --stamp 2024-03-07T09:05:02 pictures/*.bmp",
    "convert --any-picture -o - photo.png > photo.txt",
    "convert --any-picture --fit --dither holiday.jpg",
};

constexpr std::string_view convertDescription =
    R"(Writes the table of each picture exactly as the interactive program would:
the same checks and refusals, the same bytes, in the file beside the picture
(logo.bmp gives logo.bmp_16.txt, logo.bmp.txt or logo.bmp_RLE.txt), which
replaces an older table only once it is complete. Each picture is converted
or refused on its own. Quiet when all goes well; each refusal or failure is
one line 'orvantix: PICTURE: what' on standard error.
)";

constexpr std::string_view convertStatus =
    R"(Exit status: 0 when every table was written, 1 when a picture was refused or
a table not written, 2 for a usage error.
)";

// ---- check -------------------------------------------------------------------

constexpr std::array checkOptions = {
    CommandOption{&verboseOption,
                  "also say of each whole table its format, size and byte\n"
                  "count (the one the result screen shows)"},
    CommandOption{&helpOption, helpLine},
};

constexpr std::array<std::string_view, 1> checkExamples = {"check -v logo.bmp_16.txt"};

constexpr std::string_view checkDescription =
    R"(Reads tables of any of the three formats (it tells which from the frame) and
lists every problem as 'TABLE:LINE: what is wrong' on standard output: the
header, the data <width>, <height> line, the entries on each line, the label
lines where they belong, every number in range, the pixels or runs adding up
to width x height, the trailer, CR LF line ends. A whole table gets no line.
)";

constexpr std::string_view checkStatus =
    R"(Exit status: 0 when every table is whole, 1 when one is not or cannot be read,
2 for a usage error.
)";

// ---- decode ------------------------------------------------------------------

constexpr std::array decodeOptions = {
    CommandOption{&outputOption,
                  "write the one table's picture to FILE instead; - for\n"
                  "standard output"},
    CommandOption{&verboseOption, "name each picture written"},
    CommandOption{&helpOption, helpLine},
};

constexpr std::array<std::string_view, 1> decodeExamples = {
    "decode logo.bmp_16.txt -o logo-on-display.bmp"};

constexpr std::string_view decodeDescription =
    R"(Turns each whole table back into a 24-bit bitmap of the colours the display
will show (each RGB565 channel widened to 8 bits by repeating its top bits),
which any image viewer opens. logo.bmp_16.txt gives logo.bmp_16.bmp beside
it; a table with problems gives no picture, and its problems are listed on
standard error as by check.
)";

constexpr std::string_view decodeStatus =
    R"(Exit status: 0 when every picture was written, 1 when a table was not whole
or a file could not be read or written, 2 for a usage error.
)";

// ---- the table ---------------------------------------------------------------

const std::array declarations = {
    CommandDeclaration{
        .kind = CommandKind::convert,
        .name = "convert",
        .operands = "PICTURE...",
        .operand = "picture",
        .operandsIn = [](Command& command) -> std::vector<std::string>& {
            return command.convert.pictures;
        },
        .options = convertOptions,
        .summary = "write each picture's table exactly as the screens would",
        .description = convertDescription,
        .examples = convertExamples,
        .programExample = "convert -f rle --stamp 2024-03-07T09:05:02 pictures/*.bmp",
        .exitStatus = convertStatus,
        .writesFiles = true,
        .run =
            [](const Command& command, const CommandContext& context) {
                return runConvert(command, context.system, context.clock, context.out, context.err);
            }},
    CommandDeclaration{
        .kind = CommandKind::check,
        .name = "check",
        .operands = "TABLE...",
        .operand = "table",
        .operandsIn = [](Command& command) -> std::vector<std::string>& { return command.tables; },
        .options = checkOptions,
        .summary = "tell whether tables are whole, and what is wrong where",
        .description = checkDescription,
        .examples = checkExamples,
        .programExample = "check -v pictures/logo.bmp_RLE.txt",
        .exitStatus = checkStatus,
        .writesFiles = false,
        .run =
            [](const Command& command, const CommandContext& context) {
                return runCheck(command, context.system, context.out, context.err);
            }},
    CommandDeclaration{
        .kind = CommandKind::decode,
        .name = "decode",
        .operands = "TABLE...",
        .operand = "table",
        .operandsIn = [](Command& command) -> std::vector<std::string>& { return command.tables; },
        .options = decodeOptions,
        .summary = "turn a table back into a 24-bit bitmap of the display's colours",
        .description = decodeDescription,
        .examples = decodeExamples,
        .programExample = "decode pictures/logo.bmp_RLE.txt -o on-display.bmp",
        .exitStatus = decodeStatus,
        .writesFiles = true,
        .run =
            [](const Command& command, const CommandContext& context) {
                return runDecode(command, context.system, context.out, context.err);
            }},
};

}  // namespace

std::span<const CommandDeclaration> commandDeclarations() { return declarations; }

const CommandDeclaration* commandNamed(std::string_view name) {
    for (const CommandDeclaration& declaration : declarations)
        if (declaration.name == name) return &declaration;
    return nullptr;
}

const CommandDeclaration* declarationOf(CommandKind kind) {
    for (const CommandDeclaration& declaration : declarations)
        if (declaration.kind == kind) return &declaration;
    return nullptr;
}

}  // namespace orvantix
