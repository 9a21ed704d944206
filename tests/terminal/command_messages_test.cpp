// What the commands say, byte for byte: names that hold controls or bidi
// overrides, output that cannot be written, operands and destinations that
// are not what a command takes, and the faults a mutation run left unseen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

PlainRun run(const TemporaryDirectory& dir, const std::vector<std::string>& arguments) {
    return runWithoutTerminal(dir.path(), StandardInput::nullDevice, arguments);
}

// Runs the program in dir with standard output on /dev/full, where every
// write fails for want of space; standard error comes back.
PlainRun runToFullDevice(const TemporaryDirectory& dir, const std::vector<std::string>& arguments) {
    PlainRun result;
    const std::string errors = joinPath(dir.path(), ".errors");
    const std::string program = programPath();
    std::vector<char*> argv = {const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open("/dev/full", O_WRONLY);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(dir.path().c_str()) != 0) ::_exit(126);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    result.status = ExitStatus{status};
    result.standardError = readFile(errors);
    ::unlink(errors.c_str());
    return result;
}

// The table of the 2 x 1 logo in format 1, as convert writes it.
std::string logoTable(const TemporaryDirectory& dir) {
    EXPECT_TRUE(writeFile("logo.bmp", logoBitmap()));
    EXPECT_EQ(run(dir, {"convert", "logo.bmp"}).status.code(), 0);
    return readFile("logo.bmp_16.txt");
}

TEST(CommandMessages, ControlsC1AndBidiOverridesInNamesAreWrittenEscaped) {
    const TemporaryDirectory dir;
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"c1\xc2\x9b"
         "2J.bmp",
         "c1\\xC2\\x9B2J.bmp"},
        {"raw\x9b"
         "2J.bmp",
         "raw\\x9B2J.bmp"},
        {"esc\x1b[2J.bmp", "esc\\x1B[2J.bmp"},
        {"gpj.\xe2\x80\xae"
         "bmp",
         "gpj.\\xE2\\x80\\xAEbmp"},
        {"isolate\xe2\x81\xa6.bmp", "isolate\\xE2\\x81\\xA6.bmp"},
        {"\xc3\x9c"
         "ber.bmp",
         "\xc3\x9c"
         "ber.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        const PlainRun missing = run(dir, {"convert", c.name});
        EXPECT_EQ(missing.status.code(), 1);
        EXPECT_EQ(missing.standardError, "orvantix: " + c.shown + ": no such file\n");
        ASSERT_TRUE(writeFile(c.name, logoBitmap()));
        const PlainRun written = run(dir, {"convert", "-v", c.name});
        EXPECT_EQ(written.standardError, "orvantix: " + c.shown + ": " + c.shown +
                                             "_16.txt, 6 bytes written, 6 bytes of program memory, "
                                             "2 x 1 pixels\n"
                                             "orvantix: 1 of 1 pictures written, 0 refused, 0 "
                                             "failed\n");
        const PlainRun checked = run(dir, {"check", "-v", c.name + "_16.txt"});
        EXPECT_EQ(checked.standardOutput,
                  c.shown + "_16.txt: whole, format 1 (words), 2 x 1, 6 bytes\n");
    }
}

// check repeats what it found on a line; the line's controls are escaped there too.
TEST(CommandMessages, CheckWritesTheControlsOfATablesLineEscaped) {
    const TemporaryDirectory dir;
    std::string table = logoTable(dir);
    const std::size_t entries = table.find("data 63488%");
    ASSERT_NE(entries, std::string::npos);
    table.replace(entries, 11,
                  "data 6\x9b[2J%, 1\xc2\x9b"
                  "2J%");
    ASSERT_TRUE(writeFile("t.txt", table));
    const PlainRun checked = run(dir, {"check", "t.txt"});
    EXPECT_EQ(checked.status.code(), 1);
    EXPECT_NE(checked.standardOutput.find("t.txt:6: '6\\x9B[2J%' is not a number\n"),
              std::string::npos)
        << checked.standardOutput;
    EXPECT_EQ(checked.standardOutput.find('\x9b'), std::string::npos) << checked.standardOutput;
    EXPECT_EQ(checked.standardOutput.find('\x1b'), std::string::npos) << checked.standardOutput;
}

// Every command whose report or result goes to standard output fails, and
// says so, when that cannot be written.
TEST(CommandMessages, OutputThatCannotBeWrittenFailsTheCommandWithAMessage) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "this system has no /dev/full";
    const TemporaryDirectory dir;
    logoTable(dir);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"check", "-v", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: cannot write to standard output\n"},
        {{"check", "-v", "logo.bmp_16.txt", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: cannot write to standard output\n"
         "orvantix: logo.bmp_16.txt: cannot write to standard output\n"},
        {{"decode", "-o", "-", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: cannot write to standard output\n"},
        {{"convert", "-o", "-", "logo.bmp"},
         "orvantix: logo.bmp: cannot write to standard output\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const PlainRun result = runToFullDevice(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, c.message);
    }
    // A whole table without -v has nothing to say, so nothing fails.
    EXPECT_EQ(runToFullDevice(dir, {"check", "logo.bmp_16.txt"}).status.code(), 0);
}

TEST(CommandMessages, OperandsAndDestinationsThatAreNoFileSaySoPlainly) {
    const TemporaryDirectory dir;
    logoTable(dir);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "-"},
         "orvantix: -: pictures are not read from standard input; name the picture's file\n"},
        {{"check", "-"},
         "orvantix: -: tables are not read from standard input; name the table's file\n"},
        {{"decode", "-o", "x.bmp", "-"},
         "orvantix: -: tables are not read from standard input; name the table's file\n"},
        {{"convert", "-o", "nodir/x.txt", "logo.bmp"},
         "orvantix: logo.bmp: not written: the directory does not exist; no table was written\n"},
        {{"decode", "-o", "nodir/x.bmp", "logo.bmp_16.txt"},
         "orvantix: logo.bmp_16.txt: not written: the directory does not exist; nodir/x.bmp was "
         "not made\n"},
        {{"convert", "-o", "/dev/null", "logo.bmp"},
         "orvantix: logo.bmp: not written: the name is a device, not a file; /dev/null is "
         "unchanged (to write to standard output: -o -)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(result.standardOutput, "");
    }
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"logo.bmp", "logo.bmp_16.txt"}));
}

// The system's own words for what went wrong begin in lower case, as ours do.
TEST(CommandMessages, TheSystemsReasonsAreWrittenInTheCaseOfTheProgramsOwn) {
    const TemporaryDirectory dir;
    ASSERT_EQ(::symlink("loop.bmp", "loop.bmp"), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "loop.bmp"}, "orvantix: loop.bmp: too many levels of symbolic links\n"},
        {{"check", "loop.bmp"}, "orvantix: loop.bmp: too many levels of symbolic links\n"},
        {{"loop.bmp"}, "orvantix: loop.bmp: cannot enter it: too many levels of symbolic links\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_NE(result.status.code(), 0);
        EXPECT_EQ(result.standardError, c.message);
    }
}

TEST(CommandMessages, UsageErrorsOfDecodeAndTheFormatNumbers) {
    const TemporaryDirectory dir;
    logoTable(dir);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"decode", "-o", "", "logo.bmp_16.txt"},
         "orvantix: --output needs a file name (see 'orvantix decode --help')\n"},
        {{"decode", "--output=", "logo.bmp_16.txt"},
         "orvantix: --output needs a file name (see 'orvantix decode --help')\n"},
        {{"convert", "-f", "10", "logo.bmp"},
         "orvantix: unknown format '10': words, bytes or rle (or 1, 2, 3) (see 'orvantix convert "
         "--help')\n"},
        {{"convert", "-f", "0", "logo.bmp"},
         "orvantix: unknown format '0': words, bytes or rle (or 1, 2, 3) (see 'orvantix convert "
         "--help')\n"},
        {{"convert", "-f4", "logo.bmp"},
         "orvantix: unknown format '4': words, bytes or rle (or 1, 2, 3) (see 'orvantix convert "
         "--help')\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 2) << result.status.describe();
        EXPECT_EQ(result.standardError, c.message);
    }
    EXPECT_EQ(entryNames(dir.path()), (std::vector<std::string>{"logo.bmp", "logo.bmp_16.txt"}));
}

// A table named only ".txt" keeps its whole name in the picture's, as any
// name without that ending does: the picture is never the hidden ".bmp".
TEST(CommandMessages, ATableNamedOnlyByTheEndingGetsThePictureBesideItsWholeName) {
    const TemporaryDirectory dir;
    const std::string table = logoTable(dir);
    ASSERT_TRUE(writeFile(".txt", table));
    ASSERT_TRUE(writeFile("plain", table));
    const PlainRun result = run(dir, {"decode", "-v", ".txt", "plain"});
    EXPECT_EQ(result.status.code(), 0) << result.standardError;
    EXPECT_EQ(result.standardError,
              "orvantix: .txt: .txt.bmp, 2 x 1\norvantix: plain: plain.bmp, 2 x 1\n");
    EXPECT_EQ(readFile(".txt.bmp"), readFile("plain.bmp"));
    EXPECT_FALSE(pathExists(".bmp"));
}

// The decoder's own reason for a picture it cannot read is said under -v only.
TEST(CommandMessages, TheDecodersReasonIsAddedUnderVerboseOnly) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "not a picture"));
    const std::string refusal = "orvantix: broken.png: Falsches Bildformat!!!!";
    const PlainRun plain = run(dir, {"convert", "--any-picture", "broken.png"});
    EXPECT_EQ(plain.status.code(), 1);
    EXPECT_EQ(plain.standardError, refusal + "\n");
    const PlainRun verbose = run(dir, {"convert", "--any-picture", "-v", "broken.png"});
    EXPECT_EQ(verbose.status.code(), 1);
    const std::string first = verbose.standardError.substr(0, verbose.standardError.find('\n'));
    EXPECT_TRUE(first.starts_with(refusal + " (") && first.ends_with(")") &&
                first.size() > refusal.size() + 3)
        << first;
}

}  // namespace
}  // namespace orvantix::test
