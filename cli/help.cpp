#include "cli/help.h"

#include <algorithm>

#include "cli/command_table.h"
#include "conversion/picture_conversion.h"
#include "writers/data_file_writer.h"

namespace orvantix {

namespace {

constexpr std::string_view version = "orvantix " ORVANTIX_VERSION "\n";
constexpr std::size_t lineWidth = 80;

constexpr std::string_view programDescription =
    R"(Turns small 24-bit bitmaps into Bascom data tables of RGB565 colours. Run it
without a command in a terminal: it lists the sub-directories and the .bmp
files of DIRECTORY (the current one by default) on an 80 x 25 screen, and
converts the picture you choose in one of three formats. A directory named
like a command is given as ./convert.
)";

constexpr std::string_view screenKeys = R"(Keys in the file browser:
  Up, Down   move the highlight
  Enter      go into the directory, or check the picture and open the menu
  Esc        end the program
Keys in the format menu:
  1, 2, 3    convert the picture in that format
  4 to 8     show that the format is not available
  Esc        go back to the file browser
)";

constexpr std::string_view acceptedPictures = R"(
Accepted pictures: Windows bitmaps with a 40-byte information header, 1 plane
and 24 bits per pixel, from 1 x 1 to 176 x 132 pixels, bottom row first.

Formats, with the file each writes for logo.bmp (2 x 1, red then white):
)";
constexpr std::string_view whereTablesGo =
    R"(The file is written in the picture's directory and replaces a file of the same
name only once it is complete.
)";

// The example picture of the list of formats: 2 x 1, red then white.
constexpr std::string_view examplePicture = "logo.bmp";
constexpr PixelWord examplePixels[] = {63488, 65535};

// A text padded with blanks to width characters.
std::string paddedTo(std::string_view text, std::size_t width) {
    std::string padded(text);
    if (padded.size() < width) padded.append(width - padded.size(), ' ');
    return padded;
}

// "  1  16-bit words         logo.bmp_16.txt    data 63488%, 65535%": a line
// for each format of the table, with the data line its own writer writes for
// the example picture, so the list shows what the program writes.
std::string formatLines() {
    std::string lines;
    for (const FormatFacts& facts : formatFacts) {
        AcceptedPicture picture{BitmapInfo{std::size(examplePixels), 1, 24, 54},
                                nullptr,
                                {std::begin(examplePixels), std::end(examplePixels)}};
        PictureSource source(picture);
        std::string table;
        (void)writeTable(source, tableInMemory(table),
                         TableRequest{facts.format, std::string(examplePicture), {}});
        // The entries stand on the data line after the one of the dimensions.
        const std::string dataStart = "\r\n" + std::string(tableText::dataWord);
        const std::size_t dimensions = table.find(dataStart);
        const std::size_t entries = table.find(dataStart, dimensions + dataStart.size());
        const std::size_t end = table.find("\r\n", entries + 2);
        lines += "  " + std::to_string(menuEntryOf(facts.format)) + "  " +
                 paddedTo(facts.summary, 21) +
                 paddedTo(std::string(examplePicture) + std::string(facts.ending), 19) +
                 table.substr(entries + 2, end - entries - 2) + "\n";
    }
    return lines;
}

// The options of the program itself, without a command.
constexpr Option programHelpOption{'\0', "help", "", nullptr};
constexpr Option programVersionOption{'\0', "version", "", nullptr};
constexpr CommandOption programOptions[] = {
    {&programHelpOption, "print this help and exit"},
    {&programVersionOption, "print the name and version and exit"},
};

// "-f, --format FORMAT", as the options' list names an option; "--fit[=WxH]"
// for one whose value may be left out.
std::string formsOf(const Option& option) {
    std::string forms;
    if (option.shortName != '\0') {
        forms += '-';
        forms += option.shortName;
        forms += ", ";
    }
    forms += "--";
    forms += option.longName;
    if (option.valueOptional) {
        forms += "[=";
        forms += option.valueName;
        forms += ']';
    } else if (!option.valueName.empty()) {
        forms += ' ';
        forms += option.valueName;
    }
    return forms;
}

// "[-f FORMAT]", as a usage line names an option: by its short name where it
// has one.
std::string synopsisOf(const Option& option) {
    std::string text = "[-";
    if (option.shortName != '\0') {
        text += option.shortName;
    } else {
        text += '-';
        text += option.longName;
    }
    if (option.valueOptional) {
        text += "[=";
        text += option.valueName;
        text += ']';
    } else if (!option.valueName.empty()) {
        text += ' ';
        text += option.valueName;
    }
    return text + "]";
}

// The usage of a command after its name: every option but --help, then the
// operands.
std::vector<std::string> usageWords(const CommandDeclaration& declaration) {
    std::vector<std::string> words;
    for (const CommandOption& entry : declaration.options)
        if (entry.option->longName != "help") words.push_back(synopsisOf(*entry.option));
    words.emplace_back(declaration.operands);
    return words;
}

// The words after lead, one space apart, going on to a new line indented as
// far as lead where the next word would reach the last column.
std::string wrappedAfter(const std::string& lead, const std::vector<std::string>& words) {
    std::string text = lead;
    std::size_t column = lead.size();
    bool first = true;
    for (const std::string& word : words) {
        if (!first && column + 1 + word.size() >= lineWidth) {
            text += '\n' + std::string(lead.size(), ' ');
            column = lead.size();
            first = true;
        }
        if (!first) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        first = false;
    }
    return text + "\n";
}

// "Options:" and one entry for each option, its help in one column after the
// widest option's names; the help's own line breaks are kept, each line
// indented to that column.
std::string optionsList(std::span<const CommandOption> options) {
    std::size_t widest = 0;
    for (const CommandOption& entry : options)
        widest = std::max(widest, formsOf(*entry.option).size());
    const std::size_t column = 2 + widest + 2;
    std::string text = "Options:\n";
    for (const CommandOption& entry : options) {
        const std::string forms = formsOf(*entry.option);
        text += "  " + forms + std::string(column - 2 - forms.size(), ' ');
        for (const char c : entry.help) {
            text += c;
            if (c == '\n') text += std::string(column, ' ');
        }
        text += '\n';
    }
    return text;
}

// An example as the system's users type it: the program's name first, the
// system's separator in its paths.
std::string exampleLine(std::string_view example, const SystemHelp& system) {
    std::string text = "  " + std::string(system.program) + " ";
    for (const char c : example) text += c == '/' ? system.separator : c;
    return text + "\n";
}

std::string commandHelp(const CommandDeclaration& declaration, const SystemHelp& system) {
    const std::string lead = "Usage: orvantix " + std::string(declaration.name) + " ";
    std::string usage = wrappedAfter(lead, usageWords(declaration));
    if (usage.find('\n') + 1 != usage.size())
        usage = lead + "[OPTION]... " + std::string(declaration.operands) + "\n";
    std::string text = usage + "\n";
    text += declaration.description;
    text += "\n";
    text += optionsList(declaration.options);
    text += declaration.examples.size() == 1 ? "\nExample:\n" : "\nExamples:\n";
    for (const std::string_view example : declaration.examples)
        text += exampleLine(example, system);
    text += "\n";
    text += declaration.exitStatus;
    return text;
}

std::string programHelp(const SystemHelp& system) {
    std::string text = "Usage: orvantix [DIRECTORY]\n";
    std::size_t widestName = 0;
    for (const CommandDeclaration& declaration : commandDeclarations()) {
        text += wrappedAfter("       orvantix " + std::string(declaration.name) + " ",
                             usageWords(declaration));
        widestName = std::max(widestName, declaration.name.size());
    }
    for (const CommandOption& entry : programOptions)
        text += "       orvantix --" + std::string(entry.option->longName) + "\n";
    text += "\n";
    text += programDescription;
    text += "\nCommands, for scripts and Makefiles ('orvantix COMMAND --help' for more):\n";
    for (const CommandDeclaration& declaration : commandDeclarations())
        text += "  " + std::string(declaration.name) +
                std::string(widestName + 2 - declaration.name.size(), ' ') +
                std::string(declaration.summary) + "\n";
    text += "\n";
    text += screenKeys;
    text += system.keys;
    text += acceptedPictures;
    text += formatLines();
    text += whereTablesGo;
    text += "\n";
    text += optionsList(programOptions);
    text += "\n";
    text += system.exitStatus;
    if (!system.environment.empty()) {
        text += '\n';
        text += system.environment;
    }
    text += "\nExamples:\n";
    text += "  " + std::string(system.program) + " " + std::string(system.pictureFolder) + "\n";
    for (const CommandDeclaration& declaration : commandDeclarations())
        text += exampleLine(declaration.programExample, system);
    text += "\n";
    text += system.manual;
    return text;
}

}  // namespace

std::string_view versionText() { return version; }

std::string helpOf(CommandKind topic, const SystemHelp& system) {
    const CommandDeclaration* declaration = declarationOf(topic);
    return declaration == nullptr ? programHelp(system) : commandHelp(*declaration, system);
}

}  // namespace orvantix
