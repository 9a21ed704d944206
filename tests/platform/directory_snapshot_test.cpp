// The lister keeps what it read of a directory and uses it again while the
// directory is unchanged: every change must still show in the next search,
// whether it came at once or after the directory had settled, and what a link
// leads to or whether a file is read-only is looked at anew each time.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/directory_lister.h"
#include "support/directory_search.h"
#include "support/real_system.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"

namespace orvantix {
namespace {

using test::search;
using test::TemporaryDirectory;
using test::writeFile;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

bool removeEntry(const char* name) {
    std::error_code error;
    return fs::remove(test::pathOf(name), error);
}
bool renameEntry(const char* from, const char* to) {
    std::error_code error;
    fs::rename(test::pathOf(from), test::pathOf(to), error);
    return !error;
}

// Both of the program's searches, directories first, as the browser lists them.
std::vector<std::string> browserList(DirectoryLister& lister) {
    std::vector<std::string> names = search(lister, "*", 16);
    const std::vector<std::string> files = search(lister, "*.bmp", 39);
    names.insert(names.end(), files.begin(), files.end());
    return names;
}

// A lister that trusts what it read once the directory has been unchanged for
// 20 ms, and a wait that makes sure the directory has: the snapshot taken
// next is kept, so the search after a change goes through the check.
constexpr std::int64_t shortSettling = 20;
void letDirectorySettle() { std::this_thread::sleep_for(60ms); }

struct ChangeCase {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
};

TEST(DirectorySnapshot, EveryChangeShowsInTheNextSearchOfASettledDirectory) {
    const std::vector<ChangeCase> cases = {
        {"a file added",
         [] { ASSERT_TRUE(writeFile("c.bmp", "BM")); },
         {".", "..", "sub", "a.bmp", "b.bmp", "c.bmp"}},
        {"a file removed", [] { ASSERT_TRUE(removeEntry("a.bmp")); }, {".", "..", "sub", "b.bmp"}},
        {"a file renamed",
         [] { ASSERT_TRUE(renameEntry("a.bmp", "z.bmp")); },
         {".", "..", "sub", "b.bmp", "z.bmp"}},
        {"a file replaced by a directory of its name",
         [] {
             ASSERT_TRUE(removeEntry("b.bmp"));
             ASSERT_TRUE(test::createDirectory("b.bmp"));
         },
         {".", "..", "b.bmp", "sub", "a.bmp"}},
        {"a sub-directory removed",
         [] { ASSERT_TRUE(removeEntry("sub")); },
         {".", "..", "a.bmp", "b.bmp"}},
#ifndef _WIN32
        {"a sub-directory hidden by a rename",
         [] { ASSERT_TRUE(renameEntry("sub", ".sub")); },
         {".", "..", "a.bmp", "b.bmp"}},
#else
        {"a sub-directory renamed",
         [] { ASSERT_TRUE(renameEntry("sub", "zz")); },
         {".", "..", "zz", "a.bmp", "b.bmp"}},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(test::createDirectory("sub"));
        ASSERT_TRUE(writeFile("a.bmp", "BM"));
        ASSERT_TRUE(writeFile("b.bmp", "BM"));
        letDirectorySettle();
        DirectoryLister lister(test::realSystem(), shortSettling);
        ASSERT_EQ(browserList(lister),
                  (std::vector<std::string>{".", "..", "sub", "a.bmp", "b.bmp"}));
        ASSERT_EQ(browserList(lister),
                  (std::vector<std::string>{".", "..", "sub", "a.bmp", "b.bmp"}));
        c.change();
        EXPECT_EQ(browserList(lister), c.expected);
        DirectoryLister fresh(test::realSystem());
        EXPECT_EQ(browserList(fresh), c.expected) << "a lister that never read it agrees";
    }
}

// A directory left for a sub-directory keeps its reading: ".." back into it
// gives the very names read before, unless it changed while it was left.
TEST(DirectorySnapshot, ADirectoryLeftForAMomentIsNotReadAgainOnTheWayBack) {
    const struct {
        const char* what;
        bool changeWhileAway;
        std::vector<std::string> expected;
    } cases[] = {
        {"unchanged", false, {".", "..", "sub", "a.bmp"}},
        {"a file added while away", true, {".", "..", "sub", "a.bmp", "b.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(test::createDirectory("sub"));
        ASSERT_TRUE(writeFile("a.bmp", "BM"));
        letDirectorySettle();
        DirectoryLister lister(test::realSystem(), shortSettling);
        ASSERT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "sub", "a.bmp"}));
        const DirectoryLister::Matches before = lister.search("*", 16);
        test::realSystem().changeDirectory("sub");
        EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
        if (c.changeWhileAway) {
            ASSERT_TRUE(writeFile("../b.bmp", "BM"));
        }
        test::realSystem().changeDirectory("..");
        const DirectoryLister::Matches back = lister.search("*", 16);
        ASSERT_GT(back.size(), 0u);
        EXPECT_EQ(before.name(0).data() == back.name(0).data(), !c.changeWhileAway)
            << "the kept reading's names, or a fresh reading's";
        EXPECT_EQ(browserList(lister), c.expected);
        test::realSystem().changeDirectory(dir.path());
    }
}

// Adds p100.bmp, p101.bmp and so on to an empty directory, one at a time: the
// search right after each lists it, last.
void addBitmapsOneByOne(DirectoryLister& lister, int count) {
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "p%d.bmp", 100 + i);
        ASSERT_TRUE(writeFile(name, "BM"));
        const std::vector<std::string> names = browserList(lister);
        ASSERT_EQ(names.size(), 3u + static_cast<std::size_t>(i)) << "after adding " << name;
        EXPECT_EQ(names.back(), std::string(name));
    }
}

// Changes made at once after a search, within the same timestamp tick of the
// directory, are seen too: such a directory is read afresh every time.
TEST(DirectorySnapshot, ChangesRightAfterASearchShowInTheNextOne) {
    const TemporaryDirectory dir;
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
    ASSERT_NO_FATAL_FAILURE(addBitmapsOneByOne(lister, 50));
    ASSERT_TRUE(removeEntry("p149.bmp"));
    EXPECT_EQ(browserList(lister).back(), "p148.bmp");
}

// The same on a file system whose timestamps move in steps of two seconds
// (FAT), where a change within the step leaves the directory's times as they
// were: only the rule that a directory changed within the last three seconds
// is read afresh sees it. With the system's fine timestamps every change
// would move them, and the rule could not be tested.
TEST(DirectorySnapshot, ChangesWithinOneTimestampTickShowInTheNextSearch) {
    constexpr std::int64_t twoSecondsNs = 2'000'000'000;
    const TemporaryDirectory dir;
    DirectoryLister lister(test::realSystem(), DirectoryLister::defaultSettledAfterMs,
                           twoSecondsNs);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
    ASSERT_NO_FATAL_FAILURE(addBitmapsOneByOne(lister, 20));
    ASSERT_TRUE(removeEntry("p119.bmp"));
    EXPECT_EQ(browserList(lister).back(), "p118.bmp");
}

TEST(DirectorySnapshot, ALinkIsFollowedAtEverySearch) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: symbolic links, which Windows lets only some users make";
#else
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("other"));
    ASSERT_TRUE(writeFile("other/target", "BM"));
    ASSERT_TRUE(test::createDirectory("here"));
    ASSERT_EQ(::symlink("../other/target", "here/l.bmp"), 0);
    test::realSystem().changeDirectory("here");
    letDirectorySettle();
    DirectoryLister lister(test::realSystem(), shortSettling);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "l.bmp"}));
    EXPECT_EQ(search(lister, "*.bmp", 39), (std::vector<std::string>{"l.bmp"}));
    // Only the target changes; the listed directory keeps its times.
    ASSERT_TRUE(removeEntry("../other/target"));
    ASSERT_TRUE(test::createDirectory("../other/target"));
    EXPECT_EQ(search(lister, "*", 16), (std::vector<std::string>{".", "..", "l.bmp"}));
    EXPECT_EQ(search(lister, "*.bmp", 39), (std::vector<std::string>{}));
    ASSERT_TRUE(removeEntry("../other/target"));
    EXPECT_EQ(search(lister, "*", 16), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(search(lister, "*.bmp", 64), (std::vector<std::string>{"l.bmp"})) << "dangling";
#endif
}

TEST(DirectorySnapshot, ReadOnlyIsLookedUpAtEverySearch) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("a.bmp", "BM"));
    ASSERT_TRUE(writeFile("b.bmp", "BM"));
    letDirectorySettle();
    DirectoryLister lister(test::realSystem(), shortSettling);
    // Mask 0 allows archived files that are not read-only.
    EXPECT_EQ(search(lister, "*.bmp", 0), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    ASSERT_TRUE(test::setReadOnly("a.bmp", true));
    EXPECT_EQ(search(lister, "*.bmp", 0), (std::vector<std::string>{"b.bmp"}));
    EXPECT_EQ(search(lister, "*.bmp", 1), (std::vector<std::string>{"a.bmp", "b.bmp"}));
    ASSERT_TRUE(test::setReadOnly("a.bmp", false));
    EXPECT_EQ(search(lister, "*.bmp", 0), (std::vector<std::string>{"a.bmp", "b.bmp"}));
}

TEST(DirectorySnapshot, AnotherDirectoryIsNeverTakenForTheOneReadBefore) {
    const TemporaryDirectory dir;
    for (const char* sub : {"left", "right"}) ASSERT_TRUE(test::createDirectory(sub));
    ASSERT_TRUE(writeFile("left/l.bmp", "BM"));
    ASSERT_TRUE(writeFile("right/r.bmp", "BM"));
    letDirectorySettle();
    DirectoryLister lister(test::realSystem(), shortSettling);
    test::realSystem().changeDirectory("left");
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "l.bmp"}));
    test::realSystem().changeDirectory("../right");
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "r.bmp"}));
    test::realSystem().changeDirectory(test::rootOf(dir.path()));
    for (const auto& name : search(lister, "*", 16)) EXPECT_TRUE(name != "." && name != "..");
    test::realSystem().changeDirectory(test::joinPath(dir.path(), "left"));
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "l.bmp"}));
}

TEST(DirectorySnapshot, ASettledDirectoryThatGoesListsNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows removes no directory that a process is in";
#else
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("doomed"));
    test::realSystem().changeDirectory("doomed");
    letDirectorySettle();
    DirectoryLister lister(test::realSystem(), shortSettling);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
    ASSERT_EQ(::rmdir((dir.path() + "/doomed").c_str()), 0);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{}));
#endif
}

TEST(DirectorySnapshot, ASettledDirectoryMadeUnreadableListsOnlyTheWayOut) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a directory that may be entered but not read (mode 0300)";
#else
    // Permissions bind no root: the test runs again as a user they bind.
    if (test::ignoresPermissions()) return test::runThisTestUnprivileged();
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("closing"));
    ASSERT_TRUE(writeFile("closing/a.bmp", "BM"));
    test::realSystem().changeDirectory("closing");
    letDirectorySettle();
    DirectoryLister lister(test::realSystem(), shortSettling);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "a.bmp"}));
    ASSERT_EQ(::chmod(".", 0300), 0);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
    ASSERT_EQ(::chmod(".", 0755), 0);
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "a.bmp"}));
#endif
}

// Several searches of one redraw go over one reading: they agree with each
// other even when the directory changes between them, and the next reading
// shows the change.
TEST(DirectorySnapshot, SearchesOfTheLastReadingShowOneMomentOfTheDirectory) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("sub"));
    ASSERT_TRUE(writeFile("a.bmp", "BM"));
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*", 16), (std::vector<std::string>{".", "..", "sub"}));
    ASSERT_TRUE(writeFile("b.bmp", "BM"));
    ASSERT_TRUE(removeEntry("sub"));
    std::vector<std::string> again;
    for (std::string name = lister.firstEntryOfLastReading("*", 16); !name.empty();
         name = lister.nextEntry())
        again.push_back(name);
    for (std::string name = lister.firstEntryOfLastReading("*.bmp", 39); !name.empty();
         name = lister.nextEntry())
        again.push_back(name);
    EXPECT_EQ(again, (std::vector<std::string>{".", "..", "sub", "a.bmp"}));
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "a.bmp", "b.bmp"}));
}

TEST(DirectorySnapshot, TheLastReadingIsNotTakenForAnotherDirectory) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("inner"));
    ASSERT_TRUE(writeFile("inner/i.bmp", "BM"));
    ASSERT_TRUE(writeFile("o.bmp", "BM"));
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*.bmp", 39), (std::vector<std::string>{"o.bmp"}));
    test::realSystem().changeDirectory("inner");
    EXPECT_EQ(lister.firstEntryOfLastReading("*.bmp", 39), "i.bmp");
    EXPECT_EQ(lister.nextEntry(), "");
    DirectoryLister fresh(test::realSystem());
    EXPECT_EQ(fresh.firstEntryOfLastReading("*", 16), ".") << "with no reading yet it reads";
}

// The program's patterns end in plain ASCII, which is matched as an ending of
// the name; names with other characters before it behave as with any pattern.
TEST(DirectorySnapshot, PatternEndingsMatchWholeCharactersInEitherCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"\xC3\xA9t\xC3\xA9.BMP", "*.bmp", true},
        {"\xFF\xFE.bmp", "*.bmp", true},
        {"\xE2\x82.bmp", "*.bmp", true},  // a cut-off character before the ending
        {"x.bmp\xC3\xA9", "*.bmp", false},
        {"bmp", "*.bmp", false},
        {".BmP", "*.bmp", true},
        {"", "*.bmp", false},
        {"a.b", "*a.b", true},
        {"A.B", "*a.b", true},
        {"\xC3\xA9", "*\xC3\xA9", true},
        {"\xC3\x89", "*\xC3\xA9", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

}  // namespace
}  // namespace orvantix
