// The Windows backend keeps the reading of a settled directory for as long
// as the system's change notification on it has not fired: an unchanged
// directory is not read again, and every change of its entries, their names
// or their attributes (which leave the directory's write time as it was) is
// read afresh by the next search.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/directory_lister.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::TemporaryDirectory;
using test::writeFile;

constexpr unsigned directoriesOnly = attributes::directory;
constexpr unsigned plainFilesOnly = 0;  // neither read-only, hidden nor system

std::vector<std::string> namesOf(const DirectoryLister::Matches& matches) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < matches.size(); ++i) names.emplace_back(matches.name(i));
    return names;
}

// Whether two searches gave names out of one and the same reading: a kept
// reading's names stay where they are, and a fresh reading is made while the
// first one's names are still held, so it never takes their place.
bool sameReading(const DirectoryLister::Matches& first, const DirectoryLister::Matches& second) {
    return first.size() > 0 && second.size() > 0 && first.name(0).data() == second.name(0).data();
}

// Both searches of the browser, directories first, over one reading.
std::vector<std::string> browserList(DirectoryLister& lister) {
    std::vector<std::string> names = namesOf(lister.search("*", directoriesOnly));
    const std::vector<std::string> files =
        namesOf(lister.searchLastReading("*.bmp", plainFilesOnly));
    names.insert(names.end(), files.begin(), files.end());
    return names;
}

std::wstring systemName(const char* name) { return test::pathOf(name).wstring(); }

bool setAttributes(const char* name, DWORD attributes) {
    return ::SetFileAttributesW(systemName(name).c_str(), attributes) != 0;
}

// Sets the current directory's write time an hour back, as if its entries
// had last come and gone then: a reading of it counts as settled at once.
bool ageDirectory() {
    const HANDLE here = ::CreateFileW(L".", FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (here == INVALID_HANDLE_VALUE) return false;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart -= 3600ULL * 10'000'000ULL;
    const FILETIME back{ticks.LowPart, ticks.HighPart};
    const bool done = ::SetFileTime(here, nullptr, nullptr, &back) != 0;
    ::CloseHandle(here);
    return done;
}

struct WatchCase {
    const char* what;
    std::function<bool()> change;
    bool readAgain;
    std::vector<std::string> expected;
};

TEST(Win32DirectoryWatch, AReadingIsKeptUntilTheDirectoryChanges) {
    const std::vector<WatchCase> cases = {
        {"nothing changed", [] { return true; }, false, {".", "..", "sub", "a.bmp", "b.bmp"}},
        {"a file added",
         [] { return writeFile("c.bmp", "BM"); },
         true,
         {".", "..", "sub", "a.bmp", "b.bmp", "c.bmp"}},
        {"a file removed",
         [] { return ::DeleteFileW(systemName("a.bmp").c_str()) != 0; },
         true,
         {".", "..", "sub", "b.bmp"}},
        {"a file renamed",
         [] { return ::MoveFileW(systemName("a.bmp").c_str(), systemName("z.bmp").c_str()) != 0; },
         true,
         {".", "..", "sub", "b.bmp", "z.bmp"}},
        {"a directory added",
         [] { return test::createDirectory("new"); },
         true,
         {".", "..", "new", "sub", "a.bmp", "b.bmp"}},
        {"a file made hidden",
         [] { return setAttributes("a.bmp", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE); },
         true,
         {".", "..", "sub", "b.bmp"}},
        {"a file made read-only",
         [] { return setAttributes("b.bmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE); },
         true,
         {".", "..", "sub", "a.bmp"}},
        {"a read-only file made writable",
         [] { return setAttributes("ro.bmp", FILE_ATTRIBUTE_ARCHIVE); },
         true,
         {".", "..", "sub", "a.bmp", "b.bmp", "ro.bmp"}},
        {"a directory made hidden",
         [] { return setAttributes("sub", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY); },
         true,
         {".", "..", "a.bmp", "b.bmp"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_TRUE(test::createDirectory("sub"));
        ASSERT_TRUE(writeFile("a.bmp", "BM"));
        ASSERT_TRUE(writeFile("b.bmp", "BM"));
        ASSERT_TRUE(writeFile("ro.bmp", "BM"));
        ASSERT_TRUE(setAttributes("ro.bmp", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
        ASSERT_TRUE(ageDirectory());
        DirectoryLister lister(test::realSystem());
        ASSERT_EQ(browserList(lister),
                  (std::vector<std::string>{".", "..", "sub", "a.bmp", "b.bmp"}));
        const DirectoryLister::Matches before = lister.search("*", directoriesOnly);
        const DirectoryLister::Matches unchanged = lister.search("*", directoriesOnly);
        EXPECT_TRUE(sameReading(before, unchanged)) << "an unchanged directory is not read again";
        ASSERT_TRUE(c.change());
        const DirectoryLister::Matches after = lister.search("*", directoriesOnly);
        EXPECT_EQ(sameReading(before, after), !c.readAgain) << "a changed directory is read afresh";
        EXPECT_EQ(browserList(lister), c.expected);
        DirectoryLister fresh(test::realSystem());
        EXPECT_EQ(browserList(fresh), c.expected) << "a lister that never read it agrees";
    }
}

// A directory left for a moment stays watched: ".." back into it uses its
// kept reading, unless it changed while it was left.
TEST(Win32DirectoryWatch, ADirectoryLeftForAMomentIsServedFromItsKeptReadingOnTheWayBack) {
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
        ASSERT_TRUE(ageDirectory());
        DirectoryLister lister(test::realSystem());
        ASSERT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "sub", "a.bmp"}));
        const DirectoryLister::Matches before = lister.search("*", directoriesOnly);
        test::realSystem().changeDirectory("sub");
        EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", ".."}));
        if (c.changeWhileAway) {
            ASSERT_TRUE(writeFile("..\\b.bmp", "BM"));
        }
        test::realSystem().changeDirectory("..");
        const DirectoryLister::Matches back = lister.search("*", directoriesOnly);
        EXPECT_EQ(sameReading(before, back), !c.changeWhileAway);
        EXPECT_EQ(browserList(lister), c.expected);
        test::realSystem().changeDirectory(dir.path());
    }
}

// Another directory by the same name is never taken for the one watched.
TEST(Win32DirectoryWatch, ADirectoryReplacedUnderItsNameIsReadAfresh) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(test::createDirectory("album"));
    ASSERT_TRUE(writeFile("album\\a.bmp", "BM"));
    test::realSystem().changeDirectory("album");
    DirectoryLister lister(test::realSystem());
    ASSERT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "a.bmp"}));
    test::realSystem().changeDirectory("..");
    std::error_code error;
    std::filesystem::rename(test::pathOf("album"), test::pathOf("old"), error);
    ASSERT_FALSE(error);
    ASSERT_TRUE(test::createDirectory("album"));
    ASSERT_TRUE(writeFile("album\\b.bmp", "BM"));
    test::realSystem().changeDirectory("album");
    EXPECT_EQ(browserList(lister), (std::vector<std::string>{".", "..", "b.bmp"}));
    test::realSystem().changeDirectory(dir.path());
}

}  // namespace
}  // namespace orvantix
