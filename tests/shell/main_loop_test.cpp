// The whole program on the console model: start-up, the screens in turn, the
// bitmap file's opening and closing, and the files a conversion writes.

#include "shell/main_loop.h"
#include "support/real_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/text_rules.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

const std::string ruleLine = "'" + std::string(81, '#');

std::string crlfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// The 16-bit table of logo.bmp: a red pixel, then a white one.
const std::string logoTable16 = crlfLines({
    ruleLine,
    "bildname:     'originalname: logo.bmp",
    "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: 2x1",
    "",
    "data 2, 1",
    "data 63488%, 65535%",
    "'End of Bitmap",
    ruleLine,
});

const std::vector<KeyCode> toLogo = {keys::down, keys::down, keys::down, keys::enter};

// The directory of the typical conversion: ".", "..", a sub-directory, logo.bmp.
void makeTypicalDirectory() {
    makeDirectory("sub");
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
}

int countFramesWith(const ProgramFixture& f, int row, const std::string& needle) {
    int count = 0;
    for (const ScreenShot& frame : f.frames)
        if (frame.rowText(row).find(needle) != std::string::npos) ++count;
    return count;
}

// The index of the first frame after the one at index that shows the browser.
std::size_t nextBrowserFrame(const ProgramFixture& f, std::size_t after) {
    for (std::size_t i = after + 1; i < f.frames.size(); ++i)
        if (f.frames[i].rowText(2).find("Choose sourcefile") != std::string::npos) return i;
    return f.frames.size();
}

std::size_t indexOf(const ProgramFixture& f, const ScreenShot* frame) {
    return static_cast<std::size_t>(frame - f.frames.data());
}

TEST(MainLoop, TypicalConversionInEachFormat) {
    struct Case {
        char key;
        std::string destination;
        std::string table;
        std::string count;
    };
    const Case cases[] = {
        {'1', "logo.bmp_16.txt", logoTable16, "6"},
        {'2', "logo.bmp.txt",
         crlfLines({ruleLine, "bildname:     'originalname: logo.bmp",
                    "'Konvertiertes Bitmap - Aufloesung: 2x1", "", "data 2, 1",
                    "data 248, 0, 255, 255", "'End of Bitmap", ruleLine}),
         "6"},
        {'3', "logo.bmp_RLE.txt",
         crlfLines({ruleLine, "bildname:     'originalname: logo.bmp",
                    "'In RLE Konvertiertes Bitmap - Aufloesung: 2x1",
                    "'Datenformat: HighByte, LowByte, Run Count", "", "data 2, 1",
                    "data 248, 0, 0, 255, 255, 0", "'End of Bitmap", ruleLine}),
         "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        const TemporaryDirectory dir;
        makeTypicalDirectory();
        ProgramFixture f;
        f.recordFrames();
        f.type(toLogo);
        f.type(c.key);
        EXPECT_EQ(f.runProgram(), 0);
        EXPECT_EQ(readFile(c.destination), c.table);

        // The browser as it first came up: hidden cursor, the picture's figures.
        const ScreenShot& first = f.frames.front();
        EXPECT_FALSE(first.cursorVisible);
        EXPECT_EQ(first.text(7, 5, 8), "logo.bmp");
        EXPECT_EQ(first.text(7, 63, 1), "2");
        EXPECT_EQ(first.text(7, 70, 1), "1");
        EXPECT_EQ(first.text(7, 77, 2), "24");

        // The menu with the directory and the name centred, the cursor shown.
        const ScreenShot* menu = f.firstFrameWith(20, "Please choose a number:");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->cursorVisible);
        EXPECT_EQ(menu->text(8, 37, 8), "logo.bmp");
        EXPECT_NE(menu->rowText(5).find(dir.path()), std::string::npos);

        const ScreenShot* result = f.firstFrameWith(18, " bytes written");
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->atMs, 500);
        EXPECT_EQ(result->text(16, 35, 12), "!!! Done !!!");
        EXPECT_EQ(result->text(18, 32, 15), c.count + " bytes written");
        EXPECT_NE(result->rowText(11).find(c.destination), std::string::npos);

        // Back in the browser on the same entry; the table is not listed.
        const ScreenShot last = f.now();
        EXPECT_EQ(f.state.selectedIndex, 4);
        EXPECT_EQ(last.text(7, 5, 8), "logo.bmp");
        EXPECT_EQ(last.cell(7, 5).bg, 14);
        EXPECT_EQ(last.rowText(8), std::string(80, ' '));
        EXPECT_TRUE(last.cursorVisible);
        EXPECT_EQ(last.atMs, 3550);  // 500 + 3000, then the Esc that ends the script
        EXPECT_TRUE(f.state.files.isFree(f.state.bitmapFileNumber));
    }
}

TEST(MainLoop, StartUpResetsTheStateAndEscapeEndsAtOnce) {
    const TemporaryDirectory dir;
    makeTypicalDirectory();
    ProgramFixture f;
    f.state.selectedIndex = 7;
    f.state.selectedName = "stale.bmp";
    f.recordFrames();
    f.type({keys::down, keys::escape, keys::down});
    EXPECT_EQ(f.runProgram(), 0);
    EXPECT_EQ(f.state.bitmapFileNumber, 1);
    EXPECT_EQ(f.frames.front().cell(4, 5).bg, 12);  // "." highlighted first
    EXPECT_EQ(f.state.selectedIndex, 2);
    EXPECT_EQ(f.state.entryCount, 4);
    EXPECT_FALSE(f.now().cursorVisible);
    // Esc leaves the screen as the last key read found it and reads no more keys.
    EXPECT_EQ(f.now().cells, f.frames.back().cells);
    EXPECT_FALSE(f.device.scriptExhausted());
    EXPECT_EQ(f.state.files.freeFileNumber(), 1);
}

TEST(MainLoop, TakesTheFirstFreeFileNumberForBitmaps) {
    const TemporaryDirectory dir;
    makeTypicalDirectory();
    ProgramFixture f;
    f.state.files.open("logo.bmp", 1);
    ASSERT_FALSE(f.state.files.isFree(1));
    f.type(toLogo);
    f.type('1');
    EXPECT_EQ(f.runProgram(), 0);
    EXPECT_EQ(f.state.bitmapFileNumber, 2);
    EXPECT_EQ(readFile("logo.bmp_16.txt"), logoTable16);
    EXPECT_TRUE(f.state.files.isFree(2));
}

// After Esc in the menu the file is closed, so Enter opens it afresh and the
// check reads it from its first byte again.
TEST(MainLoop, EscapeInTheMenuThenEnterChecksTheFileAgain) {
    const TemporaryDirectory dir;
    makeTypicalDirectory();
    ProgramFixture f;
    f.recordFrames();
    f.type(toLogo);
    f.type({keys::escape, keys::enter, '1'});
    EXPECT_EQ(f.runProgram(), 0);
    int menuWaits = 0;
    for (const ScreenShot& frame : f.frames)
        if (frame.cursorRow == 20 && frame.cursorColumn == 52 &&
            frame.rowText(20).find("Please choose a number:") != std::string::npos)
            ++menuWaits;
    EXPECT_EQ(menuWaits, 2);
    // Every browser drawn, the one after the menu too, probed logo.bmp from its
    // first byte: the file was closed, so the probe opened it afresh.
    int browsers = 0;
    for (const ScreenShot& frame : f.frames) {
        if (frame.rowText(2).find("Choose sourcefile") == std::string::npos) continue;
        ++browsers;
        EXPECT_EQ(frame.text(7, 63, 16), "2    x 1    x 24") << "browser " << browsers;
    }
    EXPECT_EQ(browsers, 6);
    EXPECT_EQ(countFramesWith(f, 24, "Falsches Bildformat"), 0);
    EXPECT_EQ(readFile("logo.bmp_16.txt"), logoTable16);
    EXPECT_EQ(f.state.selectedIndex, 4);
}

// Entries 4 to 8 keep the file open where the check left it.
TEST(MainLoop, NotAvailableEntriesThenOneStillConverts) {
    const TemporaryDirectory dir;
    makeTypicalDirectory();
    ProgramFixture f;
    f.recordFrames();
    f.type(toLogo);
    f.type({'5', '5', '8', '5', '1'});
    EXPECT_EQ(f.runProgram(), 0);
    EXPECT_EQ(countFramesWith(f, 24, "function is not available now - coming soon !!!"), 4);
    EXPECT_EQ(readFile("logo.bmp_16.txt"), logoTable16);
}

TEST(MainLoop, AKeyDuringTheResultPauseEndsItAndReachesTheBrowser) {
    struct Case {
        std::int64_t keyAtMs;  // the result's pause runs from 500 on
        std::int64_t browserAtMs;
    };
    // At 500 the key comes while the conversion runs: it ends the pause at once.
    for (const Case c : {Case{1200, 1200}, Case{500, 500}, Case{3400, 3400}}) {
        SCOPED_TRACE(c.keyAtMs);
        const TemporaryDirectory dir;
        makeTypicalDirectory();
        ProgramFixture f;
        f.recordFrames();
        f.type(toLogo);
        f.type('1');
        f.keyAt(c.keyAtMs, keys::up);
        EXPECT_EQ(f.runProgram(), 0);
        const ScreenShot* result = f.firstFrameWith(18, " bytes written");
        ASSERT_NE(result, nullptr);
        const std::size_t browser = nextBrowserFrame(f, indexOf(f, result));
        ASSERT_LT(browser, f.frames.size());
        EXPECT_EQ(f.frames[browser].atMs, c.browserAtMs);
        EXPECT_EQ(f.state.selectedIndex, 3);
        EXPECT_EQ(f.now().cell(6, 5).bg, 12);  // "sub" highlighted
        EXPECT_EQ(readFile("logo.bmp_16.txt"), logoTable16);
    }
}

TEST(MainLoop, WriteProtectedDestinationShowsTheFailureAndKeepsTheFile) {
    const TemporaryDirectory dir;
    makeTypicalDirectory();
    ASSERT_TRUE(writeFile("logo.bmp_16.txt", "kept"));
    ASSERT_EQ(::chmod("logo.bmp_16.txt", 0444), 0);
    ProgramFixture f;
    f.recordFrames();
    f.type(toLogo);
    f.type('1');
    EXPECT_EQ(f.runProgram(), 0);
    const ScreenShot* result =
        f.firstFrameWith(16, "!!! Not written: the file is write-protected !!!");
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result->rowText(18).find("logo.bmp_16.txt is unchanged"), std::string::npos);
    EXPECT_EQ(countFramesWith(f, 18, "bytes written"), 0);
    EXPECT_EQ(countFramesWith(f, 16, "Done"), 0);
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "kept");
    EXPECT_EQ(f.state.selectedIndex, 4);
    EXPECT_EQ(entryNames(dir.path()),
              (std::vector<std::string>{"logo.bmp", "logo.bmp_16.txt", "sub"}));
}

// The refusal is printed where the browser left the cursor, at the end of its
// status line on row 25, and scrolls the browser up.
TEST(MainLoop, RefusalScrollsTheBrowserUp) {
    struct Case {
        const char* what;
        std::string directory;  // below the scratch directory; "" for itself
        int shift;              // rows the browser moves up
    };
    const std::string wide(67, 'w');
    const Case cases[] = {
        {"status line shorter than 80", "", 4},
        {"status line of exactly 80", wide, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        if (!c.directory.empty()) {
            makeDirectory(c.directory);
            test::realSystem().changeDirectory(dir.path() + "/" + c.directory);
        }
        ASSERT_TRUE(writeFile("bad8.bmp", bitmapHeader(100, 100, 8)));
        ProgramFixture f;
        f.recordFrames();
        f.type({keys::down, keys::down, keys::enter});
        EXPECT_EQ(f.runProgram(), 0);

        const ScreenShot* refusal = f.firstFrameWith(24, "Bit Bitmap");
        ASSERT_NE(refusal, nullptr);
        const std::size_t at = indexOf(f, refusal);
        ASSERT_GT(at, 0u);
        const ScreenShot& browser = f.frames[at - 1];
        EXPECT_EQ(textLength(browser.rowText(25)) == 80 && browser.rowText(25).back() != ' ',
                  c.shift == 5);
        for (int row = 1; row <= 25 - c.shift; ++row) {
            SCOPED_TRACE(row);
            EXPECT_EQ(refusal->rowText(row), browser.rowText(row + c.shift));
            EXPECT_EQ(refusal->colourRuns(row), browser.colourRuns(row + c.shift));
        }
        for (int row = 26 - c.shift; row <= 23; ++row) {
            EXPECT_EQ(refusal->rowText(row), std::string(80, ' ')) << row;
            EXPECT_TRUE(refusal->rowIs(row, 0, 0)) << row;
        }
        const std::string message = "8Bit Bitmap - you can only use 24Bit Bitmaps";
        EXPECT_EQ(refusal->rowText(24),
                  std::string(16, ' ') + message + std::string(64 - message.size(), ' '));
        EXPECT_EQ(refusal->colourRuns(24), "1-16 0/0, 17-60 12/1, 61-80 0/0");
        EXPECT_EQ(refusal->rowText(25), std::string(80, ' '));
        EXPECT_TRUE(refusal->rowIs(25, 12, 1));

        // Back in the browser: same entry, the refused file closed and probed afresh.
        const ScreenShot last = f.now();
        EXPECT_EQ(f.state.selectedIndex, 3);
        EXPECT_EQ(last.text(6, 5, 8), "bad8.bmp");
        EXPECT_EQ(last.text(6, 63, 15), "100  x 100  x 8");
        EXPECT_TRUE(f.state.files.isFree(f.state.bitmapFileNumber));
    }
}

// A key during the refusal's second ends it; Enter then tests the file again.
TEST(MainLoop, AKeyDuringARefusalReachesTheBrowser) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("big.bmp", bitmapHeader(200, 100, 24)));
    ProgramFixture f;
    f.recordFrames();
    f.type({keys::down, keys::down, keys::enter});
    f.keyAt(300, keys::enter);
    EXPECT_EQ(f.runProgram(), 0);
    std::vector<std::int64_t> refusals;
    for (const ScreenShot& frame : f.frames)
        if (frame.rowText(24).find("Wrong Bitmap size - only 1x1 to 176x132 are allowed !!") !=
            std::string::npos)
            refusals.push_back(frame.atMs);
    EXPECT_EQ(refusals, (std::vector<std::int64_t>{0, 300}));
    EXPECT_EQ(f.state.selectedIndex, 3);
}

}  // namespace
}  // namespace orvantix::test
