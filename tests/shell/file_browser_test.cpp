// The source file browser on the console model, in real temporary directories.

#include "shell/file_browser.h"
#include "support/real_system.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/console_codes.h"
#include "platform/core/directory_lister.h"
#include "platform/core/text_rules.h"
#include "shell/screen_parts.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/row_text.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

const std::string ruler(80, '=');

// Draws the browser once with the given highlight and leaves it on the model
// (the script is empty, so the first key read gets Esc).
BrowserResult drawOnce(ProgramFixture& f, std::uint16_t selectedIndex) {
    f.state.selectedIndex = selectedIndex;
    return chooseSourceFile(f.state);
}

// The row whose name cells carry a highlight colour (yellow on light red for a
// directory, green on yellow for a file); 0 when none does.
int highlightedRow(const ScreenShot& shot) {
    int found = 0;
    for (int row = 4; row <= 23; ++row) {
        const ScreenCell& c = shot.cell(row, 5);
        if ((c.fg == 14 && c.bg == 12) || (c.fg == 2 && c.bg == 14)) {
            EXPECT_EQ(found, 0) << "two highlighted rows";
            found = row;
        }
    }
    return found;
}

std::string entryName(int position) {
    if (position == 1) return ".";
    if (position == 2) return "..";
    char name[16];
    std::snprintf(name, sizeof name, "e%02d.bmp", position);
    return name;
}

// "." and ".." and then files e03.bmp, e04.bmp, ... so entry p is entryName(p).
void makeEntries(int count) {
    for (int p = 3; p <= count; ++p) ASSERT_TRUE(writeFile(entryName(p), ""));
}

TEST(FileBrowserWindow, ShowsTheEntriesTheHighlightKeepsInView) {
    struct Case {
        int entries;
        std::uint16_t selected;
        int firstShown;
        int shownCount;
        int highlightRow;  // 0: no row highlighted
    };
    const Case cases[] = {
        {5, 1, 1, 5, 4},      {5, 3, 1, 5, 6},      {5, 5, 1, 5, 8},     {20, 1, 1, 20, 4},
        {20, 20, 1, 20, 23},  {21, 1, 1, 20, 4},    {21, 2, 2, 20, 4},   {21, 21, 2, 20, 23},
        {30, 1, 1, 20, 4},    {30, 2, 2, 20, 4},    {30, 11, 11, 20, 4}, {30, 12, 11, 20, 5},
        {30, 29, 11, 20, 22}, {30, 30, 11, 20, 23}, {21, 25, 2, 20, 0},  {5, 9, 1, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entries << " entries, position " << c.selected);
        const TemporaryDirectory dir;
        makeEntries(c.entries);
        ProgramFixture f;
        f.state.selectedName = "earlier.bmp";
        EXPECT_EQ(drawOnce(f, c.selected), BrowserResult::quit);
        const ScreenShot shot = f.now();
        EXPECT_EQ(f.state.entryCount, c.entries);
        // Every row in its place: a screen scrolled by one would move the
        // heading off row 1 as well as the list.
        EXPECT_TRUE(shot.rowText(1).starts_with("== ORVANTIX V1.4 ")) << shot.rowText(1);
        EXPECT_TRUE(shot.rowText(2).starts_with("======== Choose sourcefile")) << shot.rowText(2);
        EXPECT_EQ(trimmedRight(shot.rowText(3)), "Path: " + test::native(dir.path()));
        for (int row = 4; row <= 23; ++row) {
            const int position = c.firstShown + (row - 4);
            if (row - 4 < c.shownCount) {
                EXPECT_EQ(trimmedRight(shot.text(row, 1, 20)), "    " + entryName(position))
                    << "row " << row;
            } else {
                EXPECT_EQ(shot.rowText(row), std::string(80, ' ')) << "row " << row;
                EXPECT_TRUE(shot.rowIs(row, 15, 1)) << "row " << row;
            }
        }
        EXPECT_EQ(shot.rowText(24), ruler);
        EXPECT_EQ(highlightedRow(shot), c.highlightRow);
        if (c.highlightRow == 0) {
            // Nothing was highlighted, so the status line names the last choice.
            EXPECT_EQ(f.state.selectedName, "earlier.bmp");
            EXPECT_EQ(trimmedRight(shot.rowText(25)), test::native(dir.path() + "/earlier.bmp"));
        } else {
            EXPECT_EQ(f.state.selectedName, entryName(c.selected));
        }
    }
}

// ".", "..", a sub-directory and three files: a 2 x 1 picture, a text file
// named like a bitmap, and a header claiming five-digit sizes.
TEST(FileBrowserScreen, DrawsEveryRowWithItsColours) {
    const TemporaryDirectory dir;
    makeDirectory("sub");
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("text.bmp", "just some words"));
    ASSERT_TRUE(writeFile("wide.bmp", bitmapHeader(12345, 54321, 24)));
    ProgramFixture f;
    drawOnce(f, 4);
    const ScreenShot s = f.now();
    const std::string& path = dir.path();
    const auto pathLength = static_cast<int>(textLength(path));
    ASSERT_LE(pathLength, 71) << "scratch directory path too long for this layout";

    EXPECT_EQ(f.state.entryCount, 6);
    EXPECT_EQ(f.state.selectedName, "logo.bmp");
    EXPECT_FALSE(f.state.selectedIsDirectory);

    EXPECT_EQ(s.rowText(1), std::string(titleBanner));
    EXPECT_EQ(s.colourRuns(1), "1-80 12/15");
    EXPECT_EQ(s.rowText(2),
              "======== Choose sourcefile with Cursor Up/Down - Enter (ESC to Quit) ===========");
    EXPECT_EQ(s.colourRuns(2), "1-80 12/15");
    EXPECT_EQ(s.rowText(3), padded("Path: " + path));
    EXPECT_EQ(s.colourRuns(3), "1-6 14/1, 7-" + std::to_string(6 + pathLength) + " 11/1, " +
                                   std::to_string(7 + pathLength) + "-80 15/1");

    // Directory rows: the first four blanks keep the colour set before them.
    EXPECT_EQ(s.rowText(4), padded("    ."));
    EXPECT_EQ(s.colourRuns(4), "1-4 15/1, 5 11/1, 6-80 15/1");
    EXPECT_EQ(s.rowText(5), padded("    .."));
    EXPECT_EQ(s.colourRuns(5), "1-6 11/1, 7-80 15/1");
    EXPECT_EQ(s.rowText(6), padded("    sub"));
    EXPECT_EQ(s.colourRuns(6), "1-7 11/1, 8-80 15/1");

    // The highlighted file: name field with NULs, figures placed by column,
    // untouched cells (66, 73, 79, 80) left blue.
    EXPECT_EQ(s.rowText(7, '#'), "    logo.bmp" + std::string(50, '#') + "2    x 1    x 24  ");
    EXPECT_EQ(s.nulRuns(7), "13-62");
    EXPECT_EQ(s.colourRuns(7),
              "1-4 11/1, 5-65 2/14, 66 15/1, 67-72 2/14, 73 15/1, 74-78 2/14, 79-80 15/1");

    // A file that is no bitmap shows zeros; the row after a highlight is all white on blue.
    EXPECT_EQ(s.rowText(8, '#'), "    text.bmp" + std::string(50, '#') + "0    x 0    x 0   ");
    EXPECT_EQ(s.colourRuns(8), "1-80 15/1");

    // " x " at 67 and 74 covers the fifth digit of the width and of the height.
    EXPECT_EQ(s.text(9, 63, 18), "1234 x 5432 x 24  ");

    for (int row = 10; row <= 23; ++row) {
        EXPECT_EQ(s.rowText(row), std::string(80, ' ')) << "row " << row;
        EXPECT_TRUE(s.rowIs(row, 15, 1)) << "row " << row;
    }
    EXPECT_EQ(s.rowText(24), ruler);
    EXPECT_EQ(s.colourRuns(24), "1-80 12/15");

    const std::string status = test::native(path + "/logo.bmp");
    EXPECT_EQ(s.rowText(25), padded(status));
    EXPECT_EQ(s.colourRuns(25), "1-" + std::to_string(pathLength + 1) + " 12/1, " +
                                    std::to_string(pathLength + 2) + "-80 15/1");
    EXPECT_EQ(s.cursorRow, 25);
    EXPECT_EQ(s.cursorColumn, static_cast<int>(textLength(status)) + 1);
}

TEST(FileBrowserScreen, HighlightsADirectoryNameOnly) {
    const TemporaryDirectory dir;
    makeDirectory("pictures");
    ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
    ProgramFixture f;
    drawOnce(f, 3);
    const ScreenShot s = f.now();
    EXPECT_TRUE(f.state.selectedIsDirectory);
    EXPECT_EQ(f.state.selectedName, "pictures");
    EXPECT_EQ(s.colourRuns(6), "1-4 11/1, 5-12 14/12, 13-80 15/1");
    // The next row's blanks come in the colour the highlight handed back.
    EXPECT_EQ(s.colourRuns(7), "1-4 11/1, 5-80 15/1");
    // A directory on the status line: all of it in light red on blue.
    const auto length = static_cast<int>(textLength(test::native(dir.path() + "/pictures")));
    EXPECT_EQ(trimmedRight(s.rowText(25)), test::native(dir.path() + "/pictures"));
    EXPECT_EQ(s.colourRuns(25),
              "1-" + std::to_string(length) + " 12/1, " + std::to_string(length + 1) + "-80 15/1");
}

// Hidden and read-only bitmaps are listed and counted like any other: the
// count that bounds the highlight is the count of the rows drawn, and Down
// reaches the last of them.
TEST(FileBrowserList, CountsTheHiddenAndReadOnlyBitmapsItLists) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a leading dot hides a name there";
#else
    const TemporaryDirectory dir;
    makeDirectory("sub");
    ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile(".h.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("ro.bmp", logoBitmap()));
    ASSERT_TRUE(setReadOnly("ro.bmp", true));
    ProgramFixture f;
    drawOnce(f, 1);
    const ScreenShot s = f.now();
    const std::vector<std::string> listed = {".", "..", "sub", ".h.bmp", "a.bmp", "ro.bmp"};
    EXPECT_EQ(f.state.entryCount, listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const int row = 4 + static_cast<int>(i);
        EXPECT_EQ(trimmedRight(s.text(row, 1, 20)), "    " + listed[i]) << "row " << row;
    }
    EXPECT_EQ(s.rowText(10), std::string(80, ' '));
    drawOnce(f, static_cast<std::uint16_t>(listed.size()));
    EXPECT_EQ(f.state.selectedName, "ro.bmp");
#endif
}

TEST(FileBrowserStatusLine, ShortensNameAndPathAsTheExamplesShow) {
    struct Case {
        std::string directory;
        std::string name;
        std::uint16_t room;
        std::string path;
    };
    const std::string deep = test::native(
        "/d/archive/pictures/displays/colour-lcd/small-sizes/test-series/final-versions/b");
    const std::string unbroken = test::native(
        "/d/archive/a-very-long-directory-name-without-any-break-in-it-from-start-to-end");
    ASSERT_EQ(deep.size(), 80u);
    ASSERT_EQ(unbroken.size(), 79u);
    const Case cases[] = {
        {test::native("/"), "logo.bmp", 67, test::native("/")},
        {test::native("/Bilder"), "logo.bmp", 67, test::native("/Bilder")},
        {deep, "logo.bmp", 67,
         test::native(".../displays/colour-lcd/small-sizes/test-series/final-versions/b")},
        {deep, "images", 69,
         test::native(".../pictures/displays/colour-lcd/small-sizes/test-series/final-versions/b")},
        {unbroken, "logo.bmp", 67, test::native(".../")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory + " with " + c.name);
        EXPECT_EQ(shortName(c.name), c.name);
        EXPECT_EQ(statusRoom(shortName(c.name)), c.room);
        EXPECT_EQ(shortPath(c.directory, c.room, test::separator), c.path);
    }
}

TEST(FileBrowserStatusLine, PathReachAndNameCutAtTheirLimits) {
    // room + 3 characters stay whole; one more and the tail after a separator is sought.
    EXPECT_EQ(shortPath(test::native("/abcdefghi"), 7, test::separator),
              test::native("/abcdefghi"));
    EXPECT_EQ(shortPath(test::native("/abcdefghij"), 7, test::separator), test::native(".../"));
    EXPECT_EQ(shortPath(test::native("/abc/defghij"), 7, test::separator),
              test::native(".../defghij"));
    EXPECT_EQ(shortPath(test::native("/abcd/efghijk"), 7, test::separator),
              test::native(".../efghijk"));
    EXPECT_EQ(shortPath(test::native("/abcd/efghijkl"), 7, test::separator), test::native(".../"));
    EXPECT_EQ(shortPath(test::native("/a/b/c/d/e/f/g/h"), 5, test::separator),
              test::native(".../f/g/h"));
    // Characters, not bytes: each "ä" is one of the seven in reach.
    EXPECT_EQ(
        shortPath(test::native("/abcd/\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4xyz"), 7, test::separator),
        test::native(".../\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4xyz"));

    const std::string name69(69, 'n');
    const std::string name70(70, 'n');
    EXPECT_EQ(shortName(name69), name69);
    EXPECT_EQ(statusRoom(shortName(name69)), 6);
    EXPECT_EQ(shortName(name70), std::string(69, 'n') + "~");
    EXPECT_EQ(statusRoom(shortName(name70)), 5);
    const std::string wide69 = std::string(67, 'n') + "\xC3\xA4\xC3\xA4";
    EXPECT_EQ(shortName(wide69), wide69);
    EXPECT_EQ(shortName(wide69 + "x"), wide69 + "~");
}

// The worked examples on the screen, in directories built to the same shape
// below the scratch directory.
TEST(FileBrowserStatusLine, ReadsAsTheExamplesOnRow25) {
    const TemporaryDirectory dir;
    std::string built;
    for (const char* part : {"archive", "pictures", "displays", "colour-lcd", "small-sizes",
                             "test-series", "final-versions", "b"}) {
        built += (built.empty() ? std::string() : std::string(test::separator)) + std::string(part);
        makeDirectory(built);
    }
    ASSERT_TRUE(writeFile(built + "/logo.bmp", logoBitmap()));
    makeDirectory(built + "/images");
    const std::string unbroken =
        "archive/a-very-long-directory-name-without-any-break-in-it-from-start-to-end";
    makeDirectory(unbroken);
    ASSERT_TRUE(writeFile(unbroken + "/logo.bmp", logoBitmap()));
    makeDirectory("Bilder");
    ASSERT_TRUE(writeFile("Bilder/logo.bmp", logoBitmap()));

    struct Case {
        std::string directory;
        std::uint16_t position;
        std::string status;
    };
    const Case cases[] = {
        {test::native(dir.path() + "/Bilder"), 3, test::native(dir.path() + "/Bilder/logo.bmp")},
        {test::native(dir.path() + "/" + built), 4,
         test::native(".../displays/colour-lcd/small-sizes/test-series/final-versions/b/logo.bmp")},
        {test::native(dir.path() + "/" + built), 3,
         test::native(
             ".../pictures/displays/colour-lcd/small-sizes/test-series/final-versions/b/images")},
        {test::native(dir.path() + "/" + unbroken), 3, test::native(".../logo.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        test::realSystem().changeDirectory(c.directory);
        ASSERT_EQ(test::realSystem().currentDirectory(), c.directory);
        ProgramFixture f;
        drawOnce(f, c.position);
        const ScreenShot s = f.now();
        EXPECT_EQ(s.rowText(25), padded(c.status));
        // The file's name in white, everything before it in light red.
        const auto length = static_cast<int>(textLength(c.status));
        const auto nameLength = static_cast<int>(textLength(f.state.selectedName));
        const int nameFg = f.state.selectedIsDirectory ? 12 : 15;
        EXPECT_EQ(s.cell(25, length - nameLength).fg, 12);
        EXPECT_EQ(s.cell(25, length - nameLength + 1).fg, nameFg);
        // A status line of exactly 80 characters leaves the line move pending.
        EXPECT_EQ(f.screen.lineMovePending(), length == 80);
    }
}

// At "/" the path already ends with the separator, so none is added.
TEST(FileBrowserStatusLine, AddsNoSeparatorAtTheRoot) {
    const TemporaryDirectory dir;
    const std::string root = test::rootOf(dir.path());
    test::realSystem().changeDirectory(root);
    ASSERT_EQ(test::realSystem().currentDirectory(), root);
    ProgramFixture f;
    drawOnce(f, 1);
    ASSERT_FALSE(f.state.selectedName.empty()) << "the root lists no directory";
    EXPECT_EQ(f.now().rowText(3).substr(0, 7 + root.size()), "Path: " + root + " ");
    EXPECT_EQ(trimmedRight(f.now().rowText(25)),
              root + firstChars(shortName(f.state.selectedName),
                                80 - static_cast<long long>(root.size())));
}

TEST(FileBrowserCutting, ShortensFileAndDirectoryNamesAndThePath) {
    const TemporaryDirectory dir;
    const std::string a55 = std::string(51, 'a') + ".bmp";
    const std::string b56 = std::string(52, 'b') + ".bmp";
    const std::string c57 = std::string(53, 'c') + ".bmp";
    std::string umlauts53;
    for (int i = 0; i < 53; ++i) umlauts53 += "\xC3\xA4";
    const std::string umlauts57 = umlauts53 + ".bmp";
    const std::string d75(75, 'd');
    const std::string e76(76, 'e');
    makeDirectory(d75);
    makeDirectory(e76);
    for (const auto& name : {a55, b56, c57, umlauts57}) ASSERT_TRUE(writeFile(name, ""));
    ProgramFixture f;
    drawOnce(f, 1);
    const ScreenShot s = f.now();
    // Entries: ".", "..", d75, e76, then the files in name order.
    EXPECT_EQ(s.rowText(6), padded("    " + d75));
    EXPECT_EQ(s.rowText(7), padded("    " + std::string(75, 'e')));
    struct Row {
        int row;
        std::string field;  // the 58 cells from column 5, NULs as '#'
    };
    const Row rows[] = {
        {8, a55 + "###"},
        {9, b56 + "~#"},
        {10, std::string(53, 'c') + ".bm~#"},
        {11, umlauts53 + ".bm~#"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        EXPECT_EQ(s.text(r.row, 5, 58, '#'), r.field);
        EXPECT_EQ(s.text(r.row, 63, 1), "0");
    }

    // The path row: 71 characters stay whole, 72 show ".." and the last 71.
    const auto base = static_cast<long long>(textLength(dir.path()));
    if (base + 2 > 71) GTEST_SKIP() << "scratch directory path longer than 69 characters";
    const std::string path71 = std::string(static_cast<std::size_t>(70 - base), 'p');
    const std::string path72 = std::string(static_cast<std::size_t>(71 - base), 'q');
    makeDirectory(path71);
    makeDirectory(path72);
    for (const auto& [child, expected] :
         {std::pair{path71, "Path: " + test::joinPath(dir.path(), path71)},
          std::pair{path72, "Path: .." + lastChars(test::joinPath(dir.path(), path72), 71)}}) {
        test::realSystem().changeDirectory(test::joinPath(dir.path(), child));
        ASSERT_EQ(textLength(test::realSystem().currentDirectory()),
                  70 + (child == path72 ? 2u : 1u));
        ProgramFixture g;
        drawOnce(g, 1);
        EXPECT_EQ(g.now().rowText(3), padded(expected));
        test::realSystem().changeDirectory(dir.path());
    }
}

// A file appears after the first draw: only a redraw, which searches the
// directory again, can show it.
struct RedrawProbe {
    ProgramFixture f;
    bool created = false;
    RedrawProbe() {
        f.device.onPresent = [this](const ConsoleScreen&, std::int64_t) {
            if (!created) created = writeFile("zz.bmp", "");
        };
    }
    bool listsNewFile() {
        const ScreenShot s = f.now();
        for (int row = 4; row <= 23; ++row)
            if (s.text(row, 5, 6) == "zz.bmp") return true;
        return false;
    }
};

TEST(FileBrowserKeys, KeysThatCannotActNeitherRedrawNorSearch) {
    struct Case {
        const char* what;
        std::uint16_t selected;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {"Up on the first entry", 1, {keys::up}},
        {"Down on the last entry", 3, {keys::down}},
        {"other keys",
         2,
         {keys::left, keys::right, keys::home, keys::end, keys::pageUp, keys::pageDown,
          keys::f1 + 4 * 256, keys::insert, keys::del, 'a', '1', '5', keys::tab, keys::backspace,
          ' ', keys::otherCharacter}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
        RedrawProbe probe;
        probe.f.type(c.keys);
        EXPECT_EQ(drawOnce(probe.f, c.selected), BrowserResult::quit);
        EXPECT_TRUE(probe.created);
        EXPECT_FALSE(probe.listsNewFile());
        EXPECT_EQ(probe.f.state.entryCount, 3);
        EXPECT_EQ(probe.f.state.selectedIndex, c.selected);
    }
}

TEST(FileBrowserKeys, UpAndDownMoveTheHighlightAndRedraw) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
    RedrawProbe probe;
    probe.f.type({keys::down, keys::down, keys::up});
    EXPECT_EQ(drawOnce(probe.f, 1), BrowserResult::quit);
    EXPECT_TRUE(probe.listsNewFile());
    EXPECT_EQ(probe.f.state.entryCount, 4);
    EXPECT_EQ(probe.f.state.selectedIndex, 2);
    EXPECT_EQ(probe.f.state.selectedName, "..");
    EXPECT_EQ(highlightedRow(probe.f.now()), 5);
}

TEST(FileBrowserKeys, EnterOnADirectoryChangesIntoIt) {
    const TemporaryDirectory dir;
    makeDirectory("sub");
    ASSERT_TRUE(writeFile("sub/inner.bmp", logoBitmap()));
    ASSERT_TRUE(writeFile("top.bmp", logoBitmap()));
    ProgramFixture f;
    f.recordFrames();
    // Into "sub", down to its file, then ".." back up, then "." stays.
    f.type({keys::down, keys::down, keys::enter, keys::down, keys::down, keys::up, keys::enter,
            keys::down, keys::up, keys::enter});
    EXPECT_EQ(drawOnce(f, 1), BrowserResult::quit);

    const ScreenShot* inSub = f.firstFrameWith(3, "Path: " + test::joinPath(dir.path(), "sub"));
    ASSERT_NE(inSub, nullptr);
    EXPECT_EQ(trimmedRight(inSub->rowText(4)), "    .");
    EXPECT_EQ(trimmedRight(inSub->rowText(5)), "    ..");
    EXPECT_EQ(inSub->text(6, 1, 13), "    inner.bmp");
    EXPECT_EQ(highlightedRow(*inSub), 4);

    EXPECT_EQ(test::realSystem().currentDirectory(), dir.path());
    EXPECT_EQ(f.state.selectedIndex, 1);
    EXPECT_EQ(f.state.selectedName, ".");
    EXPECT_EQ(highlightedRow(f.now()), 4);
    EXPECT_EQ(f.now().text(7, 1, 11), "    top.bmp");
}

TEST(FileBrowserKeys, EnterOnAFileReturnsItsFullName) {
    const TemporaryDirectory dir;
    const std::string longName = std::string(60, 'L') + ".bmp";
    ASSERT_TRUE(writeFile(longName, logoBitmap()));
    ProgramFixture f;
    f.type({keys::down, keys::down, keys::enter});
    EXPECT_EQ(drawOnce(f, 1), BrowserResult::fileChosen);
    EXPECT_EQ(f.state.selectedName, longName);
    EXPECT_FALSE(f.state.selectedIsDirectory);
    EXPECT_FALSE(f.device.scriptExhausted());
    // The row shows the cut field; the status line the whole name behind ".../".
    EXPECT_EQ(f.now().text(6, 5, 57), std::string(56, 'L') + "~");
    EXPECT_EQ(trimmedRight(f.now().rowText(25)), test::native(".../") + longName);
}

TEST(FileBrowserKeys, EscapeQuitsWithoutRedrawing) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", logoBitmap()));
    ProgramFixture f;
    f.type({keys::down, keys::escape, keys::down});
    EXPECT_EQ(drawOnce(f, 1), BrowserResult::quit);
    EXPECT_FALSE(f.device.scriptExhausted());
    EXPECT_EQ(f.state.selectedIndex, 2);
    EXPECT_EQ(highlightedRow(f.now()), 5);
}

// A list cut at its 65,535 entries says so at the end of the path row, and a
// path too long for the rest of the row gives up room for the note: the row
// stays one row of the screen, the list beneath it in place. The count is
// that of the entries the directory holds: "." and ".." and the bitmaps.
TEST(FileBrowserPathRow, ACutListSaysSoAndALongPathGivesUpRoomForTheNote) {
#ifdef _WIN32
    GTEST_SKIP() << "65,535 files are made too slowly under wine";
#else
    const TemporaryDirectory dir;
    const std::string folder(90, 'p');
    makeDirectory(folder);
    const std::string path = joinPath(dir.path(), folder);
    ASSERT_EQ(::chdir(folder.c_str()), 0);
    int made = 2;  // "." and ".."
    const auto makeBitmapsUpTo = [&made](int entries) {
        for (; made < entries; ++made) {
            char name[16];
            std::snprintf(name, sizeof name, "%05d.bmp", made + 1);
            ASSERT_TRUE(writeFile(name, ""));
        }
    };
    const struct {
        int entries;
        std::string row;
    } cases[] = {
        {65535, "Path: .." + path.substr(path.size() - 71)},
        {65536, "Path: .." + path.substr(path.size() - 47) + "  [first 65535 of 65536]"},
        {65537, "Path: .." + path.substr(path.size() - 47) + "  [first 65535 of 65537]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        makeBitmapsUpTo(c.entries);
        ProgramFixture f;
        drawOnce(f, 1);
        const ScreenShot s = f.now();
        EXPECT_EQ(f.state.entryCount, 65535);
        EXPECT_EQ(trimmedRight(s.rowText(3)), c.row);
        EXPECT_EQ(trimmedRight(s.rowText(4)), "    .");
        EXPECT_EQ(s.text(6, 1, 14), "    00003.bmp ");
    }
#endif
}

}  // namespace
}  // namespace orvantix::test
