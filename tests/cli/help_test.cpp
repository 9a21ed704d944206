// The help built from the command declarations: every declared option in its
// command's usage and list, lines that fit the screen, and examples written
// as the users of each system type them.

#include "cli/help.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_table.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

const SystemHelp posixLike{"keys\n",
                           "Exit status:\n",
                           "",
                           "orvantix",
                           '/',
                           "~/pictures",
                           "See 'man orvantix' for the full manual.\n"};
const SystemHelp windowsLike{"keys\n",
                             "Exit status:\n",
                             "",
                             "orvantix.exe",
                             '\\',
                             "C:\\Pictures",
                             "See README.md and the docs folder beside orvantix.exe for the "
                             "full manual.\n"};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<CommandKind> everyTopic() {
    std::vector<CommandKind> topics{CommandKind::help};
    for (const CommandDeclaration& declaration : commandDeclarations())
        topics.push_back(declaration.kind);
    return topics;
}

TEST(Help, EveryCommandIsDispatchedByItsDeclaredName) {
    for (const CommandDeclaration& declaration : commandDeclarations()) {
        SCOPED_TRACE(declaration.name);
        EXPECT_EQ(commandNamed(declaration.name), &declaration);
        EXPECT_EQ(declarationOf(declaration.kind), &declaration);
        EXPECT_EQ(parseCommandLine({std::string(declaration.name), "x"}, nullptr).kind,
                  declaration.kind);
    }
    EXPECT_EQ(commandNamed("help"), nullptr);
    EXPECT_EQ(declarationOf(CommandKind::interactive), nullptr);
}

// Each option a command declares is in its help's list with its help text,
// and every one but --help in the program's usage of the command.
TEST(Help, EveryDeclaredOptionIsListedInItsCommandsHelpAndUsage) {
    const std::string program = helpOf(CommandKind::help, posixLike);
    for (const CommandDeclaration& declaration : commandDeclarations()) {
        const std::string help = helpOf(declaration.kind, posixLike);
        const std::size_t list = help.find("\nOptions:\n");
        ASSERT_NE(list, std::string::npos) << declaration.name;
        const std::size_t usage = program.find("orvantix " + std::string(declaration.name) + " [");
        ASSERT_NE(usage, std::string::npos) << declaration.name;
        const std::string usageText = program.substr(usage, program.find(".\n", usage) - usage);
        for (const CommandOption& entry : declaration.options) {
            const Option& option = *entry.option;
            SCOPED_TRACE(std::string(declaration.name) + " --" + std::string(option.longName));
            // The option's names, then its help, the first line beside them.
            const std::string names =
                (option.shortName != '\0' ? std::string("-") + option.shortName + ", "
                                          : std::string()) +
                "--" + std::string(option.longName);
            const std::string firstLine(entry.help.substr(0, entry.help.find('\n')));
            const std::size_t at = help.find("\n  " + names, list);
            ASSERT_NE(at, std::string::npos);
            const std::string line = help.substr(at + 1, help.find('\n', at + 1) - at - 1);
            EXPECT_TRUE(line.ends_with("  " + firstLine)) << line;
            for (const std::string& more : linesOf(std::string(entry.help)))
                EXPECT_NE(help.find("  " + more + "\n", at), std::string::npos) << more;
            if (option.longName == "help") continue;
            const std::string synopsis = option.shortName != '\0'
                                             ? std::string("[-") + option.shortName
                                             : "[--" + std::string(option.longName);
            EXPECT_NE(usageText.find(synopsis), std::string::npos) << usageText;
        }
    }
}

// The manual page, the bash completion and the command-line page name every
// option a command declares.
TEST(Help, EveryDeclaredOptionIsInTheManualTheCompletionAndTheCommandLinePage) {
    const auto source = [](const char* path) {
        return test::readFile(std::string(ORVANTIX_SOURCE_DIR) + "/" + path);
    };
    const std::string page = source("docs/orvantix.1");
    const std::string completion = source("shell-completion/orvantix.bash");
    const std::string guide = source("docs/command-line.md");
    ASSERT_FALSE(page.empty() || completion.empty() || guide.empty());
    for (const CommandDeclaration& declaration : commandDeclarations()) {
        for (const CommandOption& entry : declaration.options) {
            const std::string name(entry.option->longName);
            SCOPED_TRACE(std::string(declaration.name) + " --" + name);
            std::string escaped;
            for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find("Fl \\-" + escaped), std::string::npos);
            EXPECT_NE(completion.find("--" + name), std::string::npos);
            EXPECT_NE(guide.find("--" + name), std::string::npos);
        }
    }
}

TEST(Help, EveryLineFitsTheEightyColumnsOfAScreen) {
    for (const SystemHelp* system : {&posixLike, &windowsLike})
        for (const CommandKind topic : everyTopic())
            for (const std::string& line : linesOf(helpOf(topic, *system)))
                EXPECT_LT(line.size(), 80U) << line;
}

// The examples, as each system's users type them; the usage lines stay the
// same, since either system finds the program by that name.
TEST(Help, ExamplesAndTheClosingLineAreWrittenForTheSystem) {
    const struct {
        const SystemHelp* system;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {&posixLike,
         {"  orvantix ~/pictures",
          "  orvantix convert -f rle --stamp 2024-03-07T09:05:02 pictures/*.bmp",
          "  orvantix check -v pictures/logo.bmp_RLE.txt",
          "  orvantix decode pictures/logo.bmp_RLE.txt -o on-display.bmp",
          "See 'man orvantix' for the full manual."},
         {"orvantix.exe", "\\"}},
        {&windowsLike,
         {"  orvantix.exe C:\\Pictures",
          "  orvantix.exe convert -f rle --stamp 2024-03-07T09:05:02 pictures\\*.bmp",
          "  orvantix.exe check -v pictures\\logo.bmp_RLE.txt",
          "  orvantix.exe decode pictures\\logo.bmp_RLE.txt -o on-display.bmp",
          "See README.md and the docs folder beside orvantix.exe for the full manual."},
         {"man ", "~/", "pictures/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system->program);
        const std::string help = helpOf(CommandKind::help, *c.system);
        const std::vector<std::string> lines = linesOf(help);
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        EXPECT_EQ(lines.back(), c.lines.back());
        EXPECT_EQ(lines.front(), "Usage: orvantix [DIRECTORY]");
        for (const CommandKind topic : everyTopic())
            for (const std::string& text : c.absent)
                EXPECT_EQ(helpOf(topic, *c.system).find(text), std::string::npos) << text;
    }
    EXPECT_NE(helpOf(CommandKind::convert, windowsLike)
                  .find("\n  orvantix.exe convert --any-picture -o - photo.png > photo.txt\n"),
              std::string::npos);
}

// A usage too long for one line goes on under the command's first option;
// a command's own usage that does not fit says [OPTION]... instead.
TEST(Help, UsageLinesGoOnUnderTheFirstOptionOrSumUpTheOptions) {
    const std::string program = helpOf(CommandKind::help, posixLike);
    EXPECT_NE(program.find("       orvantix convert [-f FORMAT] [-o FILE] [--stamp TIME] "
                           "[--name NAME]\n                        [--any-picture] [--fit[=WxH]] "
                           "[--dither] [-v]\n                        PICTURE...\n"),
              std::string::npos);
    const struct {
        CommandKind kind;
        std::string usage;
    } cases[] = {
        {CommandKind::convert, "Usage: orvantix convert [OPTION]... PICTURE..."},
        {CommandKind::check, "Usage: orvantix check [-v] TABLE..."},
        {CommandKind::decode, "Usage: orvantix decode [-o FILE] [-v] TABLE..."},
    };
    for (const auto& c : cases) EXPECT_EQ(linesOf(helpOf(c.kind, posixLike)).front(), c.usage);
}

}  // namespace
}  // namespace orvantix
