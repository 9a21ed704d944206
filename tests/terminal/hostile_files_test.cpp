// The program in a pseudo-terminal with files that lie or that others have
// prepared: pixel offsets gigabytes into sparse files, and destinations that
// are links, protected or failing in their own ways. Whatever the files do,
// the program answers at once, says what happened, and never writes anywhere
// but the table it was asked for.

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <string>
#include <vector>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/data_file_decoder.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// ---- Lying pixel offsets -----------------------------------------------------------

// Reading through the hole took 24 seconds for the first picture: the program
// now reaches the result within the harness's usual wait.
TEST(HostilePictures, APixelOffsetGigabytesIntoASparseFileIsReachedAtOnce) {
    TemporaryDirectory directory;
    const std::string d = directory.path() + "/";
    const std::vector<Rgb> pixels = randomPixels(3, 4 * 3);
    BitmapLayout picture;
    picture.width = 4;
    picture.height = 3;
    picture.pixels = pixels;
    ASSERT_TRUE(writeSparseBitmap(d + "far.bmp", picture, 0xFFFFFF00));
    ASSERT_TRUE(writeSparseBitmap(d + "gone.bmp", picture, 0xFFFFFF00, 0xC0000000));

    PtyProgram program(optionsIn(directory.path()));
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/far.bmp")) << screenDump(program);
    const Conversion far = convertHighlighted(program, 1);
    ASSERT_TRUE(far.reachedResult) << screenDump(program);
    EXPECT_EQ(trimmed(far.resultRows[15]), shown::done);
    EXPECT_EQ(trimmed(far.resultRows[19]), "");
    const DecodedDataFile table = decodeDataFile(readFile(d + "far.bmp_16.txt"), 1);
    ASSERT_TRUE(table.ok()) << table.problem;
    EXPECT_EQ(table.words, wordsOf(pixels));

    // The gap runs past the end of a file of three gigabytes: ended early at once.
    ASSERT_TRUE(highlight(program, 1, "/gone.bmp")) << screenDump(program);
    const Conversion gone = convertHighlighted(program, 1);
    ASSERT_TRUE(gone.reachedResult) << screenDump(program);
    EXPECT_EQ(trimmed(gone.resultRows[15]), shown::done);
    EXPECT_EQ(trimmed(gone.resultRows[19]),
              "The picture data ended early: missing pixels read as black");
    const DecodedDataFile black = decodeDataFile(readFile(d + "gone.bmp_16.txt"), 1);
    ASSERT_TRUE(black.ok()) << black.problem;
    EXPECT_EQ(black.words, std::vector<PixelWord>(12, 0));
    EXPECT_EQ(endWithEsc(program), "");
}

// ---- What the disk and the file system do --------------------------------------------

constexpr std::string_view oldTable = "'the table made last week\r\n";

std::string largestPicture() { return buildBitmap24(176, 132, randomPixels(5, 176 * 132, 6)); }

struct DiskCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> faults;
    bool hadTable;
    std::string failure;  // "" for a table that must be written whole
};

// The table of the largest picture through every failure a file system can
// report: the result names it, an older table keeps its bytes, no temporary
// stays, and where nothing fails for good the table is whole.
TEST(HostileDisks, EveryFailureIsNamedAndKeepsTheOldTable) {
    const std::vector<DiskCase> cases = {
        {"full disk at the first write", {{"WRITE", "ENOSPC"}}, true, "disk full"},
        {"full disk after 8 KB", {{"WRITE", "ENOSPC@8192"}}, true, "disk full"},
        {"quota used up", {{"WRITE", "EDQUOT@20000"}}, true, "disk quota exceeded"},
        {"I/O error on a write", {{"WRITE", "EIO@4096"}}, true, "write error"},
        {"the sync fails", {{"FSYNC", "EIO"}}, true, "write error"},
        {"a network volume finds the disk full at the sync",
         {{"FSYNC", "ENOSPC"}},
         true,
         "disk full"},
        {"the close fails", {{"CLOSE", "EIO"}}, true, "write error"},
        {"the quota is found at the close", {{"CLOSE", "EDQUOT"}}, false, "disk quota exceeded"},
        {"the rename fails", {{"RENAME", "EBUSY"}}, true, "cannot replace the file"},
        {"the rename fails once the temporary has a name",
         {{"REPLACE", "EBUSY"}},
         true,
         "cannot replace the file"},
        {"read-only file system", {{"OPEN", "EROFS"}}, false, "the file system is read-only"},
        {"no room for a new entry", {{"OPEN", "ENOSPC"}}, false, "disk full"},
        {"writes that come up short", {{"SHORT", "7"}}, true, ""},
        {"writes that come up short, into a new table", {{"SHORT", "4000"}}, false, ""},
    };
    TemporaryDirectory reference;
    ASSERT_TRUE(writeFile(reference.path() + "/pic.bmp", largestPicture()));
    {
        PtyProgram program(optionsIn(reference.path()));
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/pic.bmp")) << screenDump(program);
        ASSERT_TRUE(convertHighlighted(program, 1).reachedResult) << screenDump(program);
        ASSERT_EQ(endWithEsc(program), "");
    }
    const std::string expectedTable = readFile(reference.path() + "/pic.bmp_16.txt");
    const DecodedDataFile expected = decodeDataFile(expectedTable, 1);
    ASSERT_TRUE(expected.ok()) << expected.problem;

    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryDirectory directory;
        const std::string d = directory.path() + "/";
        ASSERT_TRUE(writeFile(d + "pic.bmp", largestPicture()));
        if (c.hadTable) {
            ASSERT_TRUE(writeFile(d + "pic.bmp_16.txt", oldTable));
        }
        PtyOptions options = optionsIn(directory.path());
        auto faults = c.faults;
        faults.emplace_back("LOG", d + "calls.log");
        options.environment = ioFaults("pic.bmp_16.txt", faults);
        PtyProgram program(options);
        ASSERT_EQ(waitForStart(program), "");
        ASSERT_TRUE(highlight(program, 2, "/pic.bmp")) << screenDump(program);
        const Conversion run = convertHighlighted(program, 1);
        ASSERT_TRUE(run.reachedResult) << screenDump(program);
        EXPECT_TRUE(run.backInBrowser);
        EXPECT_EQ(endWithEsc(program), "");
        const std::string calls = readFile(d + "calls.log");
        if (c.failure.empty()) {
            EXPECT_EQ(trimmed(run.resultRows[15]), shown::done);
            // Whole: the same table as without faults, but for the stamps of its labels.
            const DecodedDataFile got = decodeDataFile(readFile(d + "pic.bmp_16.txt"), 1);
            EXPECT_TRUE(got.ok()) << got.problem;
            EXPECT_TRUE(got.words == expected.words) << "the words differ";
            EXPECT_EQ(got.entriesPerLine, expected.entriesPerLine);
            EXPECT_EQ(got.labels.size(), expected.labels.size());
            EXPECT_EQ(readFile(d + "pic.bmp_16.txt").size(), expectedTable.size());
            // The data reached the disk before the table took the old one's
            // place, by a rename, or where none stood, by a link of a
            // temporary that had no name.
            const std::size_t sync = calls.find("\nfsync ");
            const std::size_t rename = std::min(calls.find("\nrename "), calls.find("\nlink "));
            EXPECT_NE(sync, std::string::npos) << calls;
            EXPECT_NE(rename, std::string::npos) << calls;
            EXPECT_LT(sync, rename) << calls;
        } else {
            EXPECT_EQ(trimmed(run.resultRows[15]), "!!! Not written: " + c.failure + " !!!");
            EXPECT_EQ(trimmed(run.resultRows[17]),
                      c.hadTable ? "pic.bmp_16.txt is unchanged" : "no table was written");
            if (c.hadTable) {
                EXPECT_EQ(readFile(d + "pic.bmp_16.txt"), oldTable);
            } else {
                EXPECT_FALSE(pathExists(d + "pic.bmp_16.txt"));
            }
        }
        EXPECT_EQ(temporariesIn(directory.path()), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace orvantix::test
