// The sample pictures the project ships, browsed and converted on the console
// model from a copy, so the samples folder itself is never written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/directory_lister.h"
#include "support/program_fixture.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

namespace fs = std::filesystem;

// Entry by entry: copying a directory into one that exists fails with some
// file system libraries (mingw's among them).
void copyTree(const fs::path& from, const fs::path& to) {
    for (const fs::directory_entry& entry : fs::directory_iterator(from)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory()) {
            fs::create_directory(target);
            copyTree(entry.path(), target);
        } else {
            fs::copy_file(entry.path(), target, fs::copy_options::overwrite_existing);
        }
    }
}

void copySamples(const std::string& to) {
    const fs::path from = fs::path(ORVANTIX_SOURCE_DIR) / "samples";
    ASSERT_TRUE(fs::is_directory(from)) << from;
    copyTree(from, pathOf(to));
}

TEST(Samples, ListWithTheirFiguresInOrder) {
    const TemporaryDirectory dir;
    copySamples(dir.path());
    ProgramFixture f;
    EXPECT_EQ(f.runProgram(), 0);
    const ScreenShot s = f.now();
    struct Row {
        int row;
        std::string name;
        std::string figures;  // columns 63 to 78
    };
    const Row rows[] = {
        {7, "checker.bmp", "8    x 8    x 24"},  {8, "eight-bit.bmp", "16   x 16   x 8 "},
        {9, "gradient.bmp", "176  x 132  x 24"}, {10, "icon.bmp", "16   x 16   x 24"},
        {11, "logo.bmp", "2    x 1    x 24"},    {12, "too-large.bmp", "200  x 100  x 24"},
    };
    EXPECT_EQ(s.text(6, 1, 8), "    more");
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(s.text(r.row, 5, static_cast<int>(r.name.size())), r.name);
        EXPECT_EQ(s.text(r.row, 63, 16), r.figures);
    }
    EXPECT_EQ(f.state.entryCount, 9);
}

TEST(Samples, AcceptedOnesConvertAndTheOthersAreRefused) {
    const TemporaryDirectory dir;
    copySamples(dir.path());
    ProgramFixture f;
    f.recordFrames();
    f.type({keys::down, keys::down, keys::down});              // checker.bmp
    f.type({keys::enter, '3'});                                // run-length table
    f.type(keys::down);                                        // eight-bit.bmp
    f.type(keys::enter);                                       // refused: 8 bits
    f.type({keys::down, keys::down, keys::down, keys::down});  // too-large.bmp
    f.type(keys::enter);                                       // refused: size
    f.type({keys::up, keys::up, keys::up, keys::enter, '2'});  // gradient.bmp, byte pairs
    // Into more/, down to stripes.bmp, 16-bit words.
    f.type({keys::up, keys::up, keys::up, keys::enter, keys::down, keys::down, keys::enter, '1'});
    EXPECT_EQ(f.runProgram(), 0);
    EXPECT_EQ(test::realSystem().currentDirectory(), joinPath(dir.path(), "more"));

    EXPECT_NE(f.firstFrameWith(24, "8Bit Bitmap - you can only use 24Bit Bitmaps"), nullptr);
    EXPECT_NE(f.firstFrameWith(24, "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!"),
              nullptr);
    // 64 alternating pixels; each row ends in the colour the next one starts
    // with, and runs go on across rows: 57 triples.
    EXPECT_NE(f.firstFrameWith(18, " 173 bytes written"), nullptr);
    EXPECT_NE(f.firstFrameWith(18, " 46466 bytes written"), nullptr);
    EXPECT_NE(f.firstFrameWith(18, " 464 bytes written"), nullptr);
    EXPECT_TRUE(pathExists(dir.path() + "/checker.bmp_RLE.txt"));
    EXPECT_TRUE(pathExists(dir.path() + "/gradient.bmp.txt"));
    EXPECT_TRUE(pathExists(dir.path() + "/more/stripes.bmp_16.txt"));
    EXPECT_FALSE(pathExists(dir.path() + "/eight-bit.bmp_16.txt"));
    const std::string checker = readFile(dir.path() + "/checker.bmp_RLE.txt");
    EXPECT_NE(checker.find("data 8, 8\r\ndata 255, 255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 255, "
                           "255, 0, 0, 0, 0, 255, 255, 0, 0, 0, 1\r\ndata 255, 255, 0, "),
              std::string::npos);
}

}  // namespace
}  // namespace orvantix::test
