// No command writes onto one of its own inputs, whatever name leads there:
// the same name, ./name, a symbolic link or a hard link. decode without -o
// never replaces a file; -o naming another existing file still replaces it.

#include <gtest/gtest.h>
#include <sys/stat.h>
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

// logo.bmp, its table logo.txt (format 3), and the names that lead to each.
struct Inputs {
    std::string picture = logoBitmap();
    std::string table;
};
Inputs makeInputs(const TemporaryDirectory& dir) {
    Inputs inputs;
    makeDirectory("sub");
    EXPECT_TRUE(writeFile("logo.bmp", inputs.picture));
    EXPECT_EQ(run(dir, {"convert", "-f", "3", "-o", "logo.txt", "logo.bmp"}).status.code(), 0);
    inputs.table = readFile("logo.txt");
    EXPECT_EQ(::symlink("logo.bmp", "picture-link"), 0);
    EXPECT_EQ(::link("logo.bmp", "picture-hard"), 0);
    EXPECT_EQ(::symlink("../logo.txt", "sub/table-link"), 0);
    EXPECT_EQ(::link("logo.txt", "table-hard"), 0);
    return inputs;
}

const std::vector<std::string> everyName = {"logo.bmp",     "logo.txt", "picture-hard",
                                            "picture-link", "sub",      "table-hard"};

TEST(CommandInputs, NoCommandWritesOntoOneOfItsInputsByAnyName) {
    const TemporaryDirectory dir;
    const Inputs inputs = makeInputs(dir);
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"convert", "-o", "logo.bmp", "logo.bmp"},
         "orvantix: logo.bmp: not written: logo.bmp is one of the pictures to convert\n"},
        {{"convert", "-o", "./logo.bmp", "logo.bmp"},
         "orvantix: logo.bmp: not written: ./logo.bmp is one of the pictures to convert\n"},
        {{"convert", "-o", "picture-link", "sub/../logo.bmp"},
         "orvantix: sub/../logo.bmp: not written: picture-link is one of the pictures to "
         "convert\n"},
        {{"convert", "-o", "picture-hard", "logo.bmp"},
         "orvantix: logo.bmp: not written: picture-hard is one of the pictures to convert\n"},
        {{"decode", "-o", "logo.txt", "logo.txt"},
         "orvantix: logo.txt: not written: logo.txt is one of the tables to decode\n"},
        {{"decode", "-o", "table-hard", "sub/table-link"},
         "orvantix: sub/table-link: not written: table-hard is one of the tables to decode\n"},
        {{"decode", "logo.txt"},
         "orvantix: logo.txt: logo.bmp exists; name it with -o to replace it\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PlainRun result = run(dir, c.arguments);
        EXPECT_EQ(result.status.code(), 1) << result.status.describe();
        EXPECT_EQ(result.standardError, c.message);
        EXPECT_EQ(readFile("logo.bmp"), inputs.picture);
        EXPECT_EQ(readFile("logo.txt"), inputs.table);
        EXPECT_EQ(entryNames(dir.path()), everyName) << "nothing made, nothing left";
    }
}

// The picture's table would replace another of the pictures given: that
// picture is refused too, and both stay as they were.
TEST(CommandInputs, ATableIsNotWrittenOverAnotherPictureOfTheSameCall) {
    const TemporaryDirectory dir;
    const Inputs inputs = makeInputs(dir);
    ASSERT_TRUE(writeFile("logo.bmp_RLE.txt", inputs.picture));
    const PlainRun result = run(dir, {"convert", "-f", "rle", "logo.bmp", "logo.bmp_RLE.txt"});
    EXPECT_EQ(result.status.code(), 1);
    EXPECT_EQ(result.standardError,
              "orvantix: logo.bmp: not written: logo.bmp_RLE.txt is one of the pictures to "
              "convert\n");
    EXPECT_EQ(readFile("logo.bmp_RLE.txt"), inputs.picture);
    EXPECT_TRUE(pathExists("logo.bmp_RLE.txt_RLE.txt")) << "the other picture is converted";
}

// decode's own picture beside the table is made only where no file stands;
// -o names a file the user means to replace, and replaces it.
TEST(CommandInputs, DecodeReplacesOnlyTheFileThatMinusONames) {
    const TemporaryDirectory dir;
    const Inputs inputs = makeInputs(dir);
    ASSERT_TRUE(writeFile("older.bmp", "an older picture"));
    ASSERT_TRUE(writeFile("older.txt", "an older table"));
    const PlainRun toOlder = run(dir, {"decode", "-o", "older.bmp", "logo.txt"});
    EXPECT_EQ(toOlder.status.code(), 0) << toOlder.standardError;
    const std::string decoded = readFile("older.bmp");
    EXPECT_TRUE(decoded.starts_with("BM")) << decoded;
    const PlainRun convertToOlder = run(dir, {"convert", "-f", "3", "-o", "older.txt", "logo.bmp"});
    EXPECT_EQ(convertToOlder.status.code(), 0) << convertToOlder.standardError;
    EXPECT_EQ(readFile("older.txt"), inputs.table);
    ASSERT_EQ(::rename("logo.txt", "sub/logo.txt"), 0);
    const PlainRun beside = run(dir, {"decode", "sub/logo.txt"});
    EXPECT_EQ(beside.status.code(), 0) << beside.standardError;
    EXPECT_EQ(readFile("sub/logo.bmp"), decoded);
    const PlainRun again = run(dir, {"decode", "sub/logo.txt"});
    EXPECT_EQ(again.status.code(), 1);
    EXPECT_EQ(again.standardError,
              "orvantix: sub/logo.txt: sub/logo.bmp exists; name it with -o to replace it\n");
    // Whatever stands there: a directory or a FIFO is not replaced either.
    makeDirectory("folder.bmp");
    ASSERT_EQ(::mkfifo("pipe.bmp", 0600), 0);
    ASSERT_TRUE(writeFile("folder.txt", inputs.table));
    ASSERT_TRUE(writeFile("pipe.txt", inputs.table));
    const PlainRun standing = run(dir, {"decode", "folder.txt", "pipe.txt"});
    EXPECT_EQ(standing.status.code(), 1);
    EXPECT_EQ(standing.standardError,
              "orvantix: folder.txt: folder.bmp exists; name it with -o to replace it\n"
              "orvantix: pipe.txt: pipe.bmp exists; name it with -o to replace it\n");
}

}  // namespace
}  // namespace orvantix::test
