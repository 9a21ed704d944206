// The command line: --help and --version (of the program and of each command)
// answer on standard output without a terminal and without touching one, a
// start directory that is none and every unknown argument are refused with
// status 2, and the help agrees with the manual page and with the program.

#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "shell/screen_parts.h"
#include "support/temp_directory.h"
#include "writers/data_file_writer.h"

namespace orvantix::test {
namespace {

PlainRun runWith(const std::vector<std::string>& arguments,
                 StandardInput input = StandardInput::nullDevice) {
    const TemporaryDirectory directory;
    PlainRun run = runWithoutTerminal(directory.path(), input, arguments);
    EXPECT_TRUE(entryNames(directory.path()).empty()) << "the program made a file";
    return run;
}

std::string helpText() { return runWith({"--help"}).standardOutput; }

std::string sourceFile(const std::string& relativePath) {
    std::ifstream in(std::string(ORVANTIX_SOURCE_DIR) + "/" + relativePath);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines of the help from the one that starts with heading up to the next
// line that starts at column 1.
std::vector<std::string> helpSection(const std::string& help, const std::string& heading) {
    std::vector<std::string> section;
    bool inside = false;
    for (const std::string& line : linesOf(help)) {
        if (inside && !line.empty() && line[0] != ' ') break;
        if (line.starts_with(heading)) inside = true;
        if (inside) section.push_back(line);
    }
    return section;
}

// The .It items of the manual page between the section header .Sh name and the next one.
std::vector<std::string> manualItems(const std::string& page, const std::string& name) {
    std::vector<std::string> items;
    bool inside = false;
    for (const std::string& line : linesOf(page)) {
        if (line.starts_with(".Sh ")) inside = line == ".Sh " + name;
        if (inside && line.starts_with(".It ")) items.push_back(line.substr(4));
    }
    return items;
}

bool contains(const std::vector<std::string>& lines, const std::string& needle) {
    for (const std::string& line : lines)
        if (line.find(needle) != std::string::npos) return true;
    return false;
}

TEST(CommandLine, HelpPrintsTheUsageOnStandardOutputWithOrWithoutATerminalAsInput) {
    for (const StandardInput input : {StandardInput::nullDevice, StandardInput::terminal}) {
        SCOPED_TRACE(input == StandardInput::nullDevice ? "input from /dev/null"
                                                        : "input from a terminal");
        const struct {
            std::vector<std::string> arguments;
            std::string usage;
        } cases[] = {
            {{"--help"}, "Usage: orvantix [DIRECTORY]\n"},
            {{"-h"}, "Usage: orvantix [DIRECTORY]\n"},
            {{"convert", "--help"}, "Usage: orvantix convert [OPTION]... PICTURE...\n"},
            {{"convert", "a.bmp", "-h"}, "Usage: orvantix convert [OPTION]... PICTURE...\n"},
            {{"check", "--help"}, "Usage: orvantix check [-v] TABLE...\n"},
            {{"decode", "-h"}, "Usage: orvantix decode [-o FILE] [-v] TABLE...\n"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.arguments[0] + " " + c.arguments.back());
            const PlainRun run = runWith(c.arguments, input);
            EXPECT_EQ(run.status.code(), 0) << run.status.describe();
            EXPECT_EQ(run.standardError, "");
            EXPECT_TRUE(run.standardOutput.starts_with(c.usage)) << run.standardOutput;
            EXPECT_EQ(run.standardOutput.find('\x1b'), std::string::npos) << "no control sequence";
            for (const std::string& line : linesOf(run.standardOutput))
                EXPECT_LE(line.size(), 79u) << "fits an 80-column terminal: '" << line << "'";
        }
        EXPECT_NE(runWith({"--help"}, input).standardOutput.find("man orvantix"),
                  std::string::npos);
    }
}

// The version comes from the project's version, and the banner on every screen
// shows its first two numbers.
TEST(CommandLine, VersionIsTheProjectsAndMatchesTheBanner) {
    const PlainRun run = runWith({"--version"});
    EXPECT_EQ(run.status.code(), 0) << run.status.describe();
    EXPECT_EQ(run.standardError, "");
    std::smatch project;
    const std::string cmake = sourceFile("CMakeLists.txt");
    ASSERT_TRUE(std::regex_search(cmake, project,
                                  std::regex(R"(project\(orvantix VERSION ((\d+\.\d+)\.\d+))")));
    EXPECT_EQ(run.standardOutput, "orvantix " + project[1].str() + "\n");
    EXPECT_TRUE(titleBanner.starts_with("== ORVANTIX V" + project[2].str() + " ")) << titleBanner;
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatusTwoAndPointsToHelp) {
    struct Case {
        std::vector<std::string> arguments;
        std::string named;  // as the message shows it
    };
    const Case cases[] = {
        {{"--colour"}, "--colour"},
        {{"--HELP"}, "--HELP"},
        {{"--help="}, "--help="},
        {{""}, ""},
        {{"--help", "extra"}, "extra"},
        {{"--version", "--help"}, "--help"},
        {{"x", "--help"}, "--help"},
        {{"x", "y"}, "y"},
        {{"-\x1b[2J\nb\x7f"}, "-\\x1B[2J\\x0Ab\\x7F"},
        {{"--bild\xc3\xa4"}, "--bild\xc3\xa4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        for (const StandardInput input : {StandardInput::nullDevice, StandardInput::terminal}) {
            const PlainRun run = runWith(c.arguments, input);
            EXPECT_EQ(run.status.code(), 2) << run.status.describe();
            EXPECT_EQ(run.standardError,
                      "orvantix: unexpected argument '" + c.named + "' (see 'orvantix --help')\n");
            EXPECT_EQ(run.standardOutput, "");
        }
    }
}

// The browser's start directory must be one: anything else is said with its
// name (control characters shown as \xNN) and ends the program before the
// terminal is touched.
TEST(CommandLine, AStartDirectoryThatIsNoneIsRefusedWithStatusTwo) {
    const TemporaryDirectory directory;
    ASSERT_TRUE(writeFile(directory.path() + "/picture.bmp", "BM"));
    const struct {
        std::string argument;
        std::string message;
    } cases[] = {
        {"missing", "orvantix: missing: no such directory\n"},
        {"a\x1b[2J\nb", "orvantix: a\\x1B[2J\\x0Ab: no such directory\n"},
        {"picture.bmp",
         "orvantix: picture.bmp: not a directory (to convert it: orvantix convert PICTURE)\n"},
        {"/dev/null", "orvantix: /dev/null: not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        for (const StandardInput input : {StandardInput::nullDevice, StandardInput::terminal}) {
            const PlainRun run = runWithoutTerminal(directory.path(), input, {c.argument});
            EXPECT_EQ(run.status.code(), 2) << run.status.describe();
            EXPECT_EQ(run.standardError, c.message);
            EXPECT_EQ(run.standardOutput, "");
        }
    }
    // A real directory is taken; without a terminal the program then ends as
    // it always does there.
    const PlainRun run = runWithoutTerminal(directory.path(), StandardInput::nullDevice, {"."});
    EXPECT_EQ(run.status.code(), 2);
    EXPECT_EQ(run.standardError, "orvantix: standard input and output must be a terminal\n");
}

// A help text that cannot be written (here to a full disk) is an error, not a
// silent success.
TEST(CommandLine, HelpThatCannotBeWrittenIsReportedWithStatusTwo) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no /dev/full";
    const TemporaryDirectory directory;
    PtyOptions options;
    options.workingDirectory = directory.path();
    options.program = "/bin/sh";
    options.arguments = {"-c", "exec \"$0\" --help >/dev/full", programPath()};
    PtyProgram program(options);
    ASSERT_TRUE(program.started());
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 2) << status->describe();
    EXPECT_NE(program.output().find("orvantix: cannot write to standard output: "),
              std::string::npos)
        << program.output();
}

// In a terminal, --help writes its text and nothing else: no control sequence,
// and the terminal's modes stay as a fresh terminal has them.
TEST(CommandLine, HelpInATerminalLeavesItsModesAsTheyWere) {
    int master = -1;
    int slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios fresh{};
    ASSERT_EQ(::tcgetattr(slave, &fresh), 0);
    ::close(slave);
    ::close(master);
    ASSERT_TRUE(fresh.c_lflag & ICANON);
    ASSERT_TRUE(fresh.c_lflag & ECHO);

    const TemporaryDirectory directory;
    PtyOptions options;
    options.workingDirectory = directory.path();
    options.arguments = {"--help"};
    PtyProgram program(options);
    ASSERT_TRUE(program.started());
    const auto status = program.waitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->code(), 0) << status->describe();

    const termios after = program.modes();
    EXPECT_EQ(after.c_lflag, fresh.c_lflag);
    EXPECT_EQ(after.c_iflag, fresh.c_iflag);
    EXPECT_EQ(after.c_oflag, fresh.c_oflag);
    std::string expected;
    for (const char c : helpText()) expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(program.output(), expected);
    EXPECT_TRUE(entryNames(directory.path()).empty());
}

// Every option the help lists works, and the manual page documents exactly those.
TEST(CommandLine, HelpListsTheOptionsTheProgramTakesAndTheManualDocuments) {
    const std::string help = helpText();
    const std::vector<std::string> options = helpSection(help, "Options:");
    std::vector<std::string> listed;
    const std::regex optionLine(R"(^  (--[a-z-]+)  )");
    for (const std::string& line : options) {
        std::smatch match;
        if (std::regex_search(line, match, optionLine)) listed.push_back(match[1]);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"--help", "--version"}));
    for (const std::string& option : listed) {
        SCOPED_TRACE(option);
        EXPECT_EQ(runWith({option}).status.code(), 0);
        EXPECT_NE(help.find("orvantix " + option + "\n"), std::string::npos) << "in the usage";
    }

    const std::string page = sourceFile("docs/orvantix.1");
    ASSERT_FALSE(page.empty()) << "docs/orvantix.1 not found";
    std::vector<std::string> documented;
    for (const std::string& item : manualItems(page, "DESCRIPTION"))
        if (item.starts_with("Fl \\-")) documented.push_back("--" + item.substr(5));
    EXPECT_EQ(documented, listed);
}

// The long options a command's help lists, in its order.
std::vector<std::string> longOptionsOf(const std::string& help) {
    std::vector<std::string> options;
    const std::regex optionLine(R"(^  (?:-[a-z], )?(--[a-z-]+)[ ,])");
    for (const std::string& line : helpSection(help, "Options:")) {
        std::smatch match;
        if (std::regex_search(line, match, optionLine)) options.push_back(match[1]);
    }
    return options;
}

// Each option of each command's help is in the manual page, in the bash
// completion's list for that command, and in the command-line page.
TEST(CommandLine, EveryCommandsOptionsAreInTheManualTheCompletionAndTheCommandLinePage) {
    const std::string page = sourceFile("docs/orvantix.1");
    const std::string completion = sourceFile("shell-completion/orvantix.bash");
    const std::string guide = sourceFile("docs/command-line.md");
    ASSERT_FALSE(page.empty() || completion.empty() || guide.empty());
    // The words bash offers after "-" for the command: the compgen list of
    // its branch that holds --help.
    const auto completed = [&](const std::string& command) {
        const std::size_t branch = completion.find(
            command == "convert" ? "        convert)"
                                 : "COMPREPLY=($(compgen -W \"--" +
                                       std::string(command == "check" ? "verbose" : "output"));
        const std::size_t list = completion.find("compgen -W \"--", branch);
        const std::size_t end = completion.find('"', list + 12);
        return completion.substr(list + 12, end - list - 12);
    };
    for (const std::string command : {"convert", "check", "decode"}) {
        const std::vector<std::string> options =
            longOptionsOf(runWith({command, "--help"}).standardOutput);
        ASSERT_GT(options.size(), 1u) << command;
        for (const std::string& option : options) {
            SCOPED_TRACE(command + " " + option);
            // mdoc's Fl puts the first "-" itself; each "-" of the text is "\-".
            std::string manual = "Fl ";
            for (const char c : option.substr(1))
                manual += c == '-' ? std::string("\\-") : std::string(1, c);
            EXPECT_NE(page.find(manual), std::string::npos) << "the manual lacks " << manual;
            EXPECT_NE((" " + completed(command) + " ").find(" " + option + " "), std::string::npos)
                << "the completion offers " << completed(command);
            EXPECT_NE(guide.find("`" + option), std::string::npos) << "docs/command-line.md";
        }
    }
}

// The keys and exit statuses the manual page lists are in the help, and the
// file names shown are the ones the writers make.
TEST(CommandLine, HelpAgreesWithTheManualAndTheWriters) {
    const std::string help = helpText();
    const std::string page = sourceFile("docs/orvantix.1");
    ASSERT_FALSE(page.empty()) << "docs/orvantix.1 not found";

    const std::vector<std::string> browserKeys = helpSection(help, "Keys in the file browser:");
    const std::vector<std::string> menuKeys = helpSection(help, "Keys in the format menu:");
    std::vector<std::string> helpKeys;
    for (const auto* section : {&browserKeys, &menuKeys}) {
        for (std::size_t i = 1; i < section->size(); ++i) {
            const std::string& line = (*section)[i];
            helpKeys.push_back(line.substr(2, line.find("  ", 2) - 2));
        }
    }
    std::vector<std::string> manualKeys = manualItems(page, "KEYS");
    EXPECT_EQ(helpKeys, manualKeys);

    const std::vector<std::string> statuses = helpSection(help, "Exit status:");
    std::vector<std::string> helpStatuses;
    for (const std::string& line : statuses) {
        std::smatch match;
        if (std::regex_search(line, match, std::regex(R"(^  (\d+)  )")))
            helpStatuses.push_back(match[1]);
    }
    EXPECT_EQ(helpStatuses, manualItems(page, "EXIT STATUS"));
    EXPECT_TRUE(contains(statuses, "SIGINT, SIGTERM, SIGHUP or SIGQUIT"));

    const std::vector<std::string> formats = helpSection(help, "Formats,");
    for (const OutputFormat format : allFormats) {
        const int entry = menuEntryOf(format);
        SCOPED_TRACE(entry);
        const std::string line = "  " + std::to_string(entry) + "  ";
        const std::string file = "logo.bmp" + std::string(destinationEnding(format));
        bool found = false;
        for (const std::string& entry : formats)
            found = found ||
                    (entry.starts_with(line) && entry.find(" " + file + " ") != std::string::npos);
        EXPECT_TRUE(found) << "no line for format " << entry << " naming " << file;
    }
}

}  // namespace
}  // namespace orvantix::test
