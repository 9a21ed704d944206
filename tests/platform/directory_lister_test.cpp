#include "platform/core/directory_lister.h"
#include "support/real_system.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "support/directory_search.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"

namespace orvantix {
namespace {

using test::search;
using test::TemporaryDirectory;
using test::writeFile;

#ifndef _WIN32
// A socket file at name; the descriptor is closed again, the file stays.
void makeSocket(const char* name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// A directory of every kind of entry the searches must tell apart.
class DirectoryListerTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::mkdir("pics", 0755), 0);
        ASSERT_EQ(::mkdir(".hidden", 0755), 0);
        ASSERT_EQ(::mkdir("x.bmp", 0755), 0);
        ASSERT_TRUE(writeFile("a.bmp", "BM"));
        ASSERT_TRUE(writeFile("B.BMP", "BM"));
        ASSERT_TRUE(writeFile(".h.bmp", "BM"));
        ASSERT_TRUE(writeFile("ro.bmp", "BM"));
        ASSERT_EQ(::chmod("ro.bmp", 0444), 0);
        ASSERT_TRUE(writeFile("notes.txt", "text"));
        ASSERT_EQ(::mkfifo("f.bmp", 0644), 0);
        makeSocket("s.bmp");
        ASSERT_EQ(::symlink("gone.bmp", "d.bmp"), 0);       // dangling
        ASSERT_EQ(::symlink("loop.bmp", "loop.bmp"), 0);    // a loop
        ASSERT_EQ(::symlink("a.bmp", "l.bmp"), 0);          // to a file
        ASSERT_EQ(::symlink("pics", "linkdir"), 0);         // to a directory
        ASSERT_EQ(::symlink(".hidden", ".linkhidden"), 0);  // to a directory, hidden
    }

    TemporaryDirectory dir;
    DirectoryLister lister{test::realSystem()};
};

struct SearchCase {
    std::string pattern;
    unsigned mask;
    std::vector<std::string> names;
};

TEST_F(DirectoryListerTree, SearchesYieldWhatTheirFlagsAllow) {
    const std::vector<SearchCase> cases = {
        // The program's two searches.
        {"*", 16, {".", "..", "linkdir", "pics", "x.bmp"}},
        {"*.bmp", 39, {".h.bmp", "a.bmp", "B.BMP", "l.bmp", "ro.bmp"}},
        // Further masks: only archive allowed, then with read-only, hidden or devices.
        {"*.bmp", 0, {"a.bmp", "B.BMP", "l.bmp"}},
        {"*.bmp", 1, {"a.bmp", "B.BMP", "l.bmp", "ro.bmp"}},
        {"*.bmp", 2, {".h.bmp", "a.bmp", "B.BMP", "l.bmp"}},
        {"*.bmp", 64, {"a.bmp", "B.BMP", "d.bmp", "f.bmp", "l.bmp", "loop.bmp", "s.bmp"}},
        {"*", 18, {".", "..", ".hidden", ".linkhidden", "linkdir", "pics", "x.bmp"}},
        {"*.BMP", 16, {"x.bmp"}},
        {"*.txt", 32, {"notes.txt"}},
        {"*.txt", 16, {}},
        {"p?cs", 16, {"pics"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(search(lister, c.pattern, c.mask), c.names)
            << "pattern " << c.pattern << " mask " << c.mask;
    }
}

TEST_F(DirectoryListerTree, NewSearchAbandonsTheOpenOneAndAnEndedSearchStaysEnded) {
    EXPECT_EQ(lister.firstEntry("*", 16), ".");
    EXPECT_EQ(lister.nextEntry(), "..");
    EXPECT_EQ(lister.firstEntry("*.bmp", 39), ".h.bmp");
    std::vector<std::string> rest;
    for (std::string name = lister.nextEntry(); !name.empty(); name = lister.nextEntry())
        rest.push_back(name);
    EXPECT_EQ(rest, (std::vector<std::string>{"a.bmp", "B.BMP", "l.bmp", "ro.bmp"}));
    EXPECT_EQ(lister.nextEntry(), "");
    EXPECT_EQ(lister.nextEntry(), "");
    EXPECT_EQ(lister.firstEntry("*.none", 39), "");
    EXPECT_EQ(lister.nextEntry(), "");
}

#else
TEST(DirectoryListerTree, SearchesYieldWhatTheirFlagsAllow) {
    GTEST_SKIP() << "POSIX only: dot-files, FIFOs, sockets and symbolic links; the Windows "
                    "backend's attribute searches have tests of their own";
}
#endif

TEST(DirectoryLister, NextEntryBeforeAnySearchIsEmpty) {
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(lister.nextEntry(), "");
}

TEST(DirectoryLister, OrdersByNameWithLettersFoldedThenByBytes) {
    const TemporaryDirectory dir;
#ifdef _WIN32
    // The file system tells no names apart by case alone.
    const std::vector<std::string> written = {"b.bmp", "_z.bmp", "a.bmp",       "Ab.bmp",
                                              "C.BMP", "1.bmp",  "\xC3\xA9.bmp"};
    const std::vector<std::string> ordered = {"1.bmp", "a.bmp",  "Ab.bmp",      "b.bmp",
                                              "C.BMP", "_z.bmp", "\xC3\xA9.bmp"};
#else
    const std::vector<std::string> written = {"b.bmp", "_z.bmp", "a.bmp",        "Ab.bmp", "A.bmp",
                                              "C.BMP", "1.bmp",  "\xC3\xA9.bmp", "ab.bmp"};
    const std::vector<std::string> ordered = {"1.bmp", "A.bmp", "a.bmp",  "Ab.bmp",      "ab.bmp",
                                              "b.bmp", "C.BMP", "_z.bmp", "\xC3\xA9.bmp"};
#endif
    for (const std::string& name : written) ASSERT_TRUE(writeFile(name, "BM"));
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*.bmp", 39), ordered);
}

// "." and ".." stay first even beside names whose bytes sort before a dot
// (a blank, "!", "#", "+", "-").
TEST(DirectoryLister, DotAndDotDotComeFirstBeforeNamesThatSortBeforeThem) {
    const TemporaryDirectory dir;
    for (const char* name : {"-dash", " blank", "+plus", "!bang", "#hash"})
        ASSERT_TRUE(test::createDirectory(name));
    for (const char* name : {"-d.bmp", " b.bmp", "!a.bmp"}) ASSERT_TRUE(writeFile(name, "BM"));
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*", 16),
              (std::vector<std::string>{".", "..", " blank", "!bang", "#hash", "+plus", "-dash"}));
    EXPECT_EQ(search(lister, "*.bmp", 39),
              (std::vector<std::string>{" b.bmp", "!a.bmp", "-d.bmp"}));
}

TEST(DirectoryLister, RootHasNeitherDotNorDotDot) {
    const TemporaryDirectory dir;
    const std::string root = test::rootOf(dir.path());
    test::realSystem().changeDirectory(root);
    ASSERT_EQ(test::realSystem().currentDirectory(), root);
    DirectoryLister lister(test::realSystem());
    const auto names = search(lister, "*", 16);
    EXPECT_FALSE(names.empty());
    for (const auto& name : names) EXPECT_TRUE(name != "." && name != "..") << name;
}

TEST(DirectoryLister, UnreadableDirectoryYieldsOnlyDotAndDotDot) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a directory that may be entered but not read (mode 0300)";
#else
    // Permissions bind no root: the test runs again as a user they bind.
    if (test::ignoresPermissions()) return test::runThisTestUnprivileged();
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("sealed", 0700), 0);
    ASSERT_TRUE(writeFile("sealed/inside.bmp", "BM"));
    ASSERT_EQ(::chmod("sealed", 0300), 0);
    test::realSystem().changeDirectory("sealed");
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(search(lister, "*", 16), (std::vector<std::string>{".", ".."}));
    EXPECT_EQ(lister.firstEntry("*.bmp", 39), "");
#endif
}

TEST(DirectoryLister, PatternsMatchWithoutRegardToAsciiCase) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const std::vector<Case> cases = {
        {"PIC.BMP", "*.bmp", true},
        {"pic.bMp", "*.bmp", true},
        {".bmp", "*.bmp", true},
        {"pic.bmp.txt", "*.bmp", false},
        {"picbmp", "*.bmp", false},
        {"a.bmp.bmp", "*.bmp", true},
        {"", "*", true},
        {"anything", "*", true},
        {"\xC3\xA9", "?", true},
        {"\xC3\xA9", "??", false},
        {"ab", "a*b*", true},
        {"abc", "a*b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

TEST(CurrentDirectory, IsAbsoluteAndEndsWithSlashOnlyAtTheRoot) {
    const TemporaryDirectory dir;
    EXPECT_EQ(test::realSystem().currentDirectory(), dir.path());
    ASSERT_TRUE(test::createDirectory("sub"));
    ASSERT_TRUE(writeFile("plain", "x"));
    test::realSystem().changeDirectory("sub");
    EXPECT_EQ(test::realSystem().currentDirectory(), test::joinPath(dir.path(), "sub"));
    test::realSystem().changeDirectory(".");
    EXPECT_EQ(test::realSystem().currentDirectory(), test::joinPath(dir.path(), "sub"));
    test::realSystem().changeDirectory("..");
    EXPECT_EQ(test::realSystem().currentDirectory(), dir.path());
    for (const char* refused : {"plain", "missing", ""}) {
        test::realSystem().changeDirectory(refused);
        EXPECT_EQ(test::realSystem().currentDirectory(), dir.path()) << refused;
    }
    const std::string root = test::rootOf(dir.path());
    test::realSystem().changeDirectory(root);
    EXPECT_EQ(test::realSystem().currentDirectory(), root);
    EXPECT_EQ(std::string(test::realSystem().pathSeparator()), test::separator);
}

TEST(CurrentDirectory, KeepsLongPathsWhole) {
    const TemporaryDirectory dir;
    const std::string part(200, 'd');
    std::string expected = dir.path();
#ifdef _WIN32
    // About 2400 characters, far past MAX_PATH (260); wine, which keeps the
    // files on a POSIX system, allows no more than that system's PATH_MAX.
    constexpr int depths = 12;
#else
    constexpr int depths = 25;  // about 5000 characters, past PATH_MAX
#endif
    for (int depth = 0; depth < depths; ++depth) {
#ifdef _WIN32
        // The process's own directory stays behind at MAX_PATH: make it from the whole path.
        ASSERT_TRUE(test::createDirectory(test::joinPath(expected, part))) << "depth " << depth;
#else
        ASSERT_TRUE(test::createDirectory(part)) << "depth " << depth;
#endif
        test::realSystem().changeDirectory(part);
        expected = test::joinPath(expected, part);
    }
    EXPECT_EQ(test::realSystem().currentDirectory(), expected);
}

TEST(CurrentDirectory, IsEmptyWhenTheDirectoryWasRemoved) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: Windows removes no directory that a process is in";
#else
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("doomed", 0755), 0);
    test::realSystem().changeDirectory("doomed");
    ASSERT_EQ(::rmdir((dir.path() + "/doomed").c_str()), 0);
    EXPECT_EQ(test::realSystem().currentDirectory(), "");
    DirectoryLister lister(test::realSystem());
    EXPECT_EQ(lister.firstEntry("*", 16), "");
#endif
}

}  // namespace
}  // namespace orvantix
