// The commands reach every file through the system they are handed: run over
// a system held in memory, they read its files, refuse what is no file with
// the texts they print, and write their tables and pictures into it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "conversion/picture_conversion.h"
#include "support/memory_system.h"
#include "support/program_fixture.h"
#include "tables/table_reader.h"

namespace orvantix {
namespace {

using test::MemorySystem;

const LocalTime aMoment{2024, 3, 7, 9, 5, 2};

// A stream that keeps what is written to it, read back as text.
class CapturedStream {
public:
    CapturedStream() : file_(std::tmpfile()) {}
    ~CapturedStream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;
    std::FILE* stream() { return file_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string text;
        for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_))
            text.push_back(static_cast<char>(c));
        return text;
    }

private:
    std::FILE* file_;
};

std::string logoTable() {
    return convertPicture(test::logoBitmap(), OutputFormat::words, "logo.bmp", aMoment, false).text;
}

// Everything but a regular file of reasonable size is refused with its own text.
MemorySystem systemOfHardCases() {
    MemorySystem system;
    system.addFile("good.txt", logoTable());
    system.addDirectory("folder.txt");
    system.addFifo("pipe.txt");
    system.addFile("secret.txt", logoTable());
    system.entry("secret.txt")->unreadable = true;
    system.addFile("huge.txt", std::string(largestTableText + 1, 'x'));
    return system;
}

TEST(CommandsOverMemory, CheckReadsThroughTheSystemAndSaysWhyAFileIsNoTable) {
    MemorySystem system = systemOfHardCases();
    const Command command = parseCommandLine(
        {"check", "good.txt", "missing.txt", "folder.txt", "pipe.txt", "secret.txt", "huge.txt"},
        nullptr);
    ASSERT_EQ(command.usageError, "");
    CapturedStream out;
    CapturedStream err;
    EXPECT_EQ(runCheck(command, system, out.stream(), err.stream()), 1);
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(err.text(),
              "orvantix: missing.txt: no such file\n"
              "orvantix: folder.txt: is a directory\n"
              "orvantix: pipe.txt: not a regular file\n"
              "orvantix: secret.txt: cannot be read\n"
              "orvantix: huge.txt: larger than any table (1048577 bytes)\n");
    EXPECT_EQ(system.openFiles(), 0u) << "every file read was given back";
}

TEST(CommandsOverMemory, DecodeAndConvertWriteIntoTheSystem) {
    MemorySystem system;
    system.addFile("logo.bmp", test::logoBitmap());
    system.addFile("logo.bmp_16.txt", logoTable());
    CapturedStream out;
    CapturedStream err;
    const Command decode = parseCommandLine({"decode", "logo.bmp_16.txt"}, nullptr);
    EXPECT_EQ(runDecode(decode, system, out.stream(), err.stream()), 0);
    ASSERT_TRUE(system.fileContent("logo.bmp_16.bmp"));
    EXPECT_EQ(system.fileContent("logo.bmp_16.bmp")->substr(0, 2), "BM");

    system.remove("logo.bmp_16.txt");
    const Command convert = parseCommandLine({"convert", "logo.bmp"}, nullptr);
    const LocalTimeSource clock = [] { return aMoment; };
    EXPECT_EQ(runConvert(convert, system, clock, out.stream(), err.stream()), 0);
    EXPECT_EQ(system.fileContent("logo.bmp_16.txt"), logoTable());
    EXPECT_EQ(err.text(), "");
    EXPECT_TRUE(system.temporaries().empty());
}

// Messages and reports are text, handed to the system to write as its console
// reads text; a table sent to standard output keeps the byte path, so a system
// that writes text to a console in a form of its own never touches its bytes.
TEST(CommandsOverMemory, MessagesAndReportsGoThroughTheSystemsTextWriteAndTablesDoNot) {
    MemorySystem system;
    system.addFile("Größe.bmp", test::logoBitmap());
    const std::string table =
        convertPicture(test::logoBitmap(), OutputFormat::words, "Größe.bmp", aMoment, false).text;
    system.addFile("Ж.txt", table.substr(0, table.size() / 2));
    CapturedStream out;
    CapturedStream err;
    system.treatAsConsole(out.stream());
    system.treatAsConsole(err.stream());
    const LocalTimeSource clock = [] { return aMoment; };

    const Command toOutput = parseCommandLine({"convert", "-v", "-o", "-", "Größe.bmp"}, nullptr);
    ASSERT_EQ(toOutput.usageError, "");
    EXPECT_EQ(runConvert(toOutput, system, clock, out.stream(), err.stream()), 0);
    EXPECT_EQ(out.text(), table) << "the table's bytes, not the console's text";
    EXPECT_NE(system.consoleText.find("orvantix: Größe.bmp: standard output, "), std::string::npos)
        << system.consoleText;
    EXPECT_TRUE(
        system.consoleText.ends_with("orvantix: 1 of 1 pictures written, 0 refused, 0 failed\n"))
        << system.consoleText;

    system.consoleText.clear();
    const Command missing = parseCommandLine({"convert", "Ж.bmp"}, nullptr);
    EXPECT_EQ(runConvert(missing, system, clock, out.stream(), err.stream()), 1);
    EXPECT_EQ(system.consoleText, "orvantix: Ж.bmp: no such file\n");

    system.consoleText.clear();
    const Command check = parseCommandLine({"check", "-v", "Ж.txt"}, nullptr);
    EXPECT_EQ(runCheck(check, system, out.stream(), err.stream()), 1);
    const TableReading reading = readTable(table.substr(0, table.size() / 2));
    ASSERT_NE(tableProblemLines(reading, "Ж.txt"), "");
    EXPECT_EQ(system.consoleText,
              tableProblemLines(reading, "Ж.txt") + tableVerdictLine(reading, "Ж.txt"));

    EXPECT_EQ(out.text(), table) << "nothing but the table reached the stream's bytes";
    EXPECT_EQ(err.text(), "");
}

// A picture for the decoder is read whole only up to 12 MiB; a larger file is
// refused unread for its size, whichever option asks for the decoder.
TEST(CommandsOverMemory, ConvertRefusesAPictureFileAbove12MiBUnread) {
    constexpr std::size_t largest = std::size_t{12} << 20;
    const struct {
        std::vector<std::string> arguments;
        std::size_t size;
        std::string message;
        bool read;
    } cases[] = {
        {{"convert", "--any-picture", "p.png"},
         largest,
         "orvantix: p.png: Falsches Bildformat!!!!\n",
         true},
        {{"convert", "--any-picture", "p.png"},
         largest + 1,
         "orvantix: p.png: larger than any picture it takes (12582913 bytes)\n",
         false},
        {{"convert", "--fit", "p.png"},
         largest + 1,
         "orvantix: p.png: larger than any picture it takes (12582913 bytes)\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1] + " " + std::to_string(c.size));
        MemorySystem system;
        system.addFile("p.png", std::string(c.size, '\0'));
        const Command command = parseCommandLine(c.arguments, nullptr);
        ASSERT_EQ(command.usageError, "");
        CapturedStream out;
        CapturedStream err;
        const LocalTimeSource clock = [] { return aMoment; };
        EXPECT_EQ(runConvert(command, system, clock, out.stream(), err.stream()), 1);
        EXPECT_EQ(err.text(), c.message);
        EXPECT_EQ(system.calls.reads > 0, c.read) << system.calls.reads << " reads";
        EXPECT_EQ(system.openFiles(), 0u);
        EXPECT_FALSE(system.fileContent("p.png_16.txt"));
    }
}

}  // namespace
}  // namespace orvantix
