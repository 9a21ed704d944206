// Keys as real terminals and links deliver them: the keypad Enter of a
// multiplexer, an Esc that arrives together with an arrow, sequences that a
// slow remote link splits across packets, and reports that are no keys at all.

#include <gtest/gtest.h>

#include <string>

#include "pty_harness.h"
#include "support/bitmap_builder.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// Two pictures, a.bmp (entry 3) and b.bmp (entry 4), after "." and "..".
struct TwoPictures {
    TemporaryDirectory directory;
    TwoPictures() {
        writeFile("a.bmp", buildBitmap24(2, 2, {}));
        writeFile("b.bmp", buildBitmap24(2, 2, {}));
    }
    PtyOptions options(std::vector<std::pair<std::string, std::string>> environment = {}) const {
        return optionsIn(directory.path(), std::move(environment));
    }
};

TEST(KeysInTerminal, LineFeedOfAKeypadEnterOpensTheMenuLikeEnter) {
    TwoPictures pictures;
    PtyProgram program(pictures.options());
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/a.bmp")) << screenDump(program);
    program.send("\n");
    ASSERT_TRUE(waitForMenu(program)) << screenDump(program);
    program.send(typed::esc);
    ASSERT_TRUE(waitForStatus(program, "/a.bmp")) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

// ESC ESC [ B in one read: Esc leaves the menu, Down then moves the highlight.
TEST(KeysInTerminal, EscAndAnArrowInOneReadAreEscThenTheArrow) {
    TwoPictures pictures;
    PtyProgram program(pictures.options());
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/a.bmp")) << screenDump(program);
    program.send(typed::enter);
    ASSERT_TRUE(waitForMenu(program)) << screenDump(program);
    program.send("\x1b\x1b[B");
    ASSERT_TRUE(program.waitForText(2, shown::browserHeader)) << screenDump(program);
    ASSERT_TRUE(waitForStatus(program, "/b.bmp")) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

// 250 ms between the pieces of one Down: the program neither quits on the ESC
// nor takes the rest for keys of their own.
TEST(KeysInTerminal, ArrowSplitAcrossSlowPacketsIsStillOneArrow) {
    TwoPictures pictures;
    PtyProgram program(pictures.options());
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/a.bmp")) << screenDump(program);
    program.send("\x1b");
    program.settle(250ms);
    program.send("[");
    program.settle(250ms);
    program.send("B");
    ASSERT_TRUE(waitForStatus(program, "/b.bmp")) << screenDump(program);
    program.settle(700ms);
    EXPECT_FALSE(program.waitForExit(0ms)) << "a piece of the arrow was read as Esc";
    EXPECT_TRUE(trimmed(program.rowText(25)).ends_with("/b.bmp")) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

// A longer ESCDELAY keeps a sequence together across a longer gap.
TEST(KeysInTerminal, EscDelayFromTheEnvironmentSetsTheWait) {
    TwoPictures pictures;
    PtyProgram program(pictures.options({{"ESCDELAY", "2000"}}));
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/a.bmp")) << screenDump(program);
    program.send("\x1b[");
    program.settle(900ms);
    program.send("B");
    ASSERT_TRUE(waitForStatus(program, "/b.bmp")) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

// Mouse and private reports on the menu, each cut where its tail begins with a
// digit that would convert the picture if read as a key.
TEST(KeysInTerminal, ReportsSplitAcrossPacketsNeverBecomeKeys) {
    struct Report {
        const char* what;
        std::string head;
        std::string tail;
    };
    const Report reports[] = {
        {"mouse press, SGR form", "\x1b[<0;5", "1;1M"},
        {"mouse release, SGR form", "\x1b[<0;", "2;13m"},
        {"wheel, SGR form", "\x1b[<64;3", "3;7M"},
        {"device attributes", "\x1b[?", "1;2c"},
        {"secondary device attributes", "\x1b[>", "1;10;0c"},
        {"mode report", "\x1b[?20", "04;2$y"},
    };
    TwoPictures pictures;
    PtyProgram program(pictures.options());
    ASSERT_EQ(waitForStart(program), "");
    ASSERT_TRUE(highlight(program, 2, "/a.bmp")) << screenDump(program);
    program.send(typed::enter);
    ASSERT_TRUE(waitForMenu(program)) << screenDump(program);
    for (const Report& report : reports) {
        SCOPED_TRACE(report.what);
        program.send(report.head);
        program.settle(250ms);
        program.send(report.tail);
        program.settle(300ms);
        EXPECT_TRUE(program.rowText(2).starts_with(shown::menuHeader)) << screenDump(program);
        for (const std::string& row : rowsOf(program))
            EXPECT_EQ(row.find(shown::notAvailable), std::string::npos) << screenDump(program);
    }
    EXPECT_EQ(entryNames(pictures.directory.path()), (std::vector<std::string>{"a.bmp", "b.bmp"}))
        << "no table was written";
    program.send(typed::esc);
    ASSERT_TRUE(waitForStatus(program, "/a.bmp")) << screenDump(program);
    EXPECT_EQ(endWithEsc(program), "");
}

}  // namespace
}  // namespace orvantix::test
