#include "platform/core/text_output_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/core/fixed_field.h"
#ifndef _WIN32
#include "platform/posix/signal_cleanup.h"
#endif
#include "support/real_system.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"

namespace orvantix {
namespace {

using namespace std::string_literals;
using test::entryNames;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

#ifndef _WIN32
mode_t permissionsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Whether files without a name (O_TMPFILE) can be made in the current
// directory: the POSIX backend's temporaries are such files where they can be.
bool unnamedFilesWork() {
#ifdef O_TMPFILE
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
#else
    return false;
#endif
}

// The temporaries beside path's entries as this process holds them open:
// the names in directory other than kept, or the files without a name in it
// (the system shows those as "directory/#inode (deleted)"); their modes.
std::vector<mode_t> temporaryModes(const std::string& directory, const std::string& kept) {
    std::vector<mode_t> modes;
    for (const std::string& name : entryNames(directory))
        if (name != kept) modes.push_back(permissionsOf(directory + "/" + name));
    for (const std::string& fd : entryNames("/proc/self/fd")) {
        char target[4096] = {};
        const std::string link = "/proc/self/fd/" + fd;
        if (::readlink(link.c_str(), target, sizeof target - 1) <= 0) continue;
        if (std::string(target).starts_with(directory + "/#")) modes.push_back(permissionsOf(link));
    }
    return modes;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}
#endif

TEST(TextOutputFile, PrintZonesCountBytesSinceTheLastLineEnd) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "zones.txt"));
    out.padToZone();  // column 0: 14 blanks
    out.newLine();
    out.print("bildname:");
    out.padToZone();  // column 9: 5 blanks
    out.print("'x");
    out.newLine();
    out.print("1234567890123");
    out.padToZone();  // column 13: 1 blank
    out.print("|");
    out.newLine();
    out.print("12345678901234");
    out.padToZone();  // column 14: 14 blanks
    out.print("|");
    out.print("\r\nab\ncd\0ef"s);  // a line end inside a print: 5 bytes follow the last one
    EXPECT_EQ(out.column(), 5u);
    out.padToZone();
    out.print("|");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("zones.txt"), std::string(14, ' ') + "\r\n" +
                                         "bildname:     'x\r\n"
                                         "1234567890123 |\r\n"
                                         "12345678901234" +
                                         std::string(14, ' ') + "|\r\nab\ncd\0ef"s +
                                         std::string(9, ' ') + "|");
}

TEST(TextOutputFile, WritesNumbersModuloTheirWidthAndFieldsWithTheirNuls) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "numbers.txt"));
    const std::vector<std::pair<std::uint64_t, int>> numbers = {
        {0, 8},      {255, 8},     {300, 8},          {65535, 16},
        {65541, 16}, {63488, 16},  {4294967295u, 32}, {4294967296u + 7, 32},
        {9, 32},     {10, 32},     {99, 32},          {100, 32},
        {999, 32},   {1000, 32},   {9999, 32},        {10000, 32},
        {99999, 32}, {100000, 32}, {1234567, 32},
    };
    for (const auto& [n, bits] : numbers) {
        out.writeUnsigned(n, bits);
        out.print(",");
    }
    out.newLine();
    FixedField label(20);
    label.assign("01022023040506");
    label.append("12");
    label.append(":");
    out.print(label.text());
    out.print("           'Longdatareadhelper");
    out.newLine();
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("numbers.txt"),
              "0,255,44,65535,5,63488,4294967295,7,9,10,99,100,999,1000,9999,10000,99999,100000,"
              "1234567,\r\n"
              "0102202304050612:\0\0\0           'Longdatareadhelper\r\n"s);
}

TEST(TextOutputFile, ManySmallAndLargeWritesArriveWhole) {
    const TemporaryDirectory dir;
    std::string expected;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "big.txt"));
    for (int i = 0; i < 20000; ++i) {
        out.writeUnsigned(static_cast<std::uint64_t>(i), 16);
        out.print(", ");
        expected += std::to_string(i) + ", ";
    }
    const std::string block(3 * TextOutputFile::bufferSize + 5, 'q');  // larger than the buffer
    out.print(block);
    expected += block;
    ASSERT_TRUE(out.close());
    EXPECT_EQ(out.failure(), OutputFailure::none);
    EXPECT_EQ(readFile("big.txt"), expected);
}

// The column is found from the bytes still buffered, so it has to carry over
// each time the buffer goes out.
TEST(TextOutputFile, TheColumnCarriesOverWhenTheBufferIsWrittenOut) {
    const TemporaryDirectory dir;
    struct Case {
        const char* name;
        std::size_t lineBytes;  // bytes after the line end, before the last print
        std::string last;
        std::size_t column;
    };
    const std::size_t full = TextOutputFile::bufferSize;
    const Case cases[] = {
        {"a print that makes the buffer go out", full - 3, "abcdef", full + 3},
        {"a line end in that print", full - 3, "ab\r\ncd", 2},
        {"a print larger than the buffer", 5, std::string(full + 1, 'x'), full + 6},
        {"a number that makes the buffer go out", full - 2, "", full + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextOutputFile out;
        ASSERT_TRUE(out.create(test::realSystem(), "column.txt"));
        out.print("\r\n");
        out.print(std::string(c.lineBytes, 'q'));
        if (c.last.empty()) {
            out.writeUnsigned(12345, 32);
        } else {
            out.print(c.last);
        }
        EXPECT_EQ(out.column(), c.column);
        ASSERT_TRUE(out.close());
    }
}

TEST(TextOutputFile, ReplacesTheDestinationOnlyAtCloseAndKeepsItsPermissions) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp_16.txt", "previous table"));
#ifndef _WIN32
    ASSERT_EQ(::chmod("logo.bmp_16.txt", 0640), 0);
#endif
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "logo.bmp_16.txt"));
    out.print("new table");
    out.newLine();
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "previous table");
    const auto during = entryNames(".");
#ifndef _WIN32
    if (unnamedFilesWork()) {
        // The temporary has no name until it takes the table's.
        EXPECT_EQ(during, std::vector<std::string>{"logo.bmp_16.txt"});
    } else
#endif
    {
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(during[0].rfind(".logo.bmp_16.txt.", 0), 0u) << during[0];
        // The writer's process number, then six letters.
        EXPECT_EQ(during[0], ".logo.bmp_16.txt." + std::to_string(::getpid()) + "." +
                                 during[0].substr(during[0].size() - 6));
    }
    EXPECT_TRUE(out.close());
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "new table\r\n");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"logo.bmp_16.txt"});
#ifndef _WIN32
    EXPECT_EQ(permissionsOf("logo.bmp_16.txt"), 0640u);
#endif
    EXPECT_FALSE(out.close());  // nothing open any more
}

TEST(TextOutputFile, NewFileGetsTheUsualPermissions) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits and the umask";
#else
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "fresh.txt"));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("fresh.txt"), "");
    EXPECT_EQ(permissionsOf("fresh.txt"), 0666u & ~currentUmask());
#endif
}

// While it is written, the temporary is its owner's alone, whatever the
// older table's mode or the umask allow; the finished file gets that mode.
TEST(TextOutputFile, TheTemporaryIsTheOwnersAloneUntilItIsComplete) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: permission bits and the umask";
#else
    const struct {
        const char* what;
        mode_t older;  // 0: no older file
        mode_t finished;
    } cases[] = {
        {"an older table readable by all", 0644, 0644},
        {"an older table of its owner alone", 0600, 0600},
        {"a new table", 0, 0666 & ~currentUmask()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        if (c.older != 0) {
            ASSERT_TRUE(writeFile("table.txt", "old"));
            ASSERT_EQ(::chmod("table.txt", c.older), 0);
        }
        TextOutputFile out;
        ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
        out.print(std::string(TextOutputFile::bufferSize + 1, 'x'));  // some of it on the disk
        EXPECT_EQ(temporaryModes(dir.path(), "table.txt"), std::vector<mode_t>{0600});
        ASSERT_TRUE(out.close());
        EXPECT_EQ(permissionsOf("table.txt"), c.finished);
    }
#endif
}

TEST(TextOutputFile, WritesThroughALinkIntoTheFileItNames) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: symbolic links, which Windows lets only some users make";
#else
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("kept", 0755), 0);
    ASSERT_TRUE(writeFile("kept/table.txt", "old"));
    ASSERT_EQ(::symlink("kept/table.txt", "table.txt"), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "table.txt"));
    out.print("new");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("kept/table.txt"), "new");
    EXPECT_EQ(entryNames("kept"), std::vector<std::string>{"table.txt"});
    struct stat st {};
    ASSERT_EQ(::lstat("table.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
#endif
}

// A relative target is taken from the link's own directory, as the system
// takes it: a file of that name in the current directory is not touched.
TEST(TextOutputFile, ARelativeLinkInAnotherDirectoryNamesAFileBesideIt) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: symbolic links, which Windows lets only some users make";
#else
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    ASSERT_TRUE(writeFile("sub/target.txt", "old"));
    ASSERT_TRUE(writeFile("target.txt", "unrelated"));
    ASSERT_EQ(::symlink("target.txt", "sub/table.txt"), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "sub/table.txt"));
    out.print("new");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("sub/target.txt"), "new");
    EXPECT_EQ(readFile("target.txt"), "unrelated");
    EXPECT_EQ(entryNames("sub"), (std::vector<std::string>{"table.txt", "target.txt"}));
#endif
}

TEST(TextOutputFile, SecondCreateOnAnOpenFileChangesNothing) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "one.txt"));
    out.print("abc");
    EXPECT_FALSE(out.create(test::realSystem(), "two.txt"));
    EXPECT_EQ(out.failure(), OutputFailure::none);
    EXPECT_EQ(out.column(), 3u);
    out.print("d");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("one.txt"), "abcd");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"one.txt"});
}

TEST(TextOutputFile, FileNeverClosedLeavesTheDestinationAsItWas) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("out.txt", "kept"));
    {
        TextOutputFile out;
        ASSERT_TRUE(out.create(test::realSystem(), "out.txt"));
        out.print(std::string(20000, 'x'));
    }
    EXPECT_EQ(readFile("out.txt"), "kept");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"out.txt"});
}

TEST(TextOutputFile, SignalCleanupFindsTheTemporaryFromAnyDirectory) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: signals; on Windows the system removes the temporary itself";
#else
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("out.txt", "kept"));
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "out.txt"));
    out.print("half a table");
    const bool unnamed = unnamedFilesWork();
    ASSERT_EQ(::chdir("/"), 0);  // the handler may run anywhere
    removeTemporaryFileNow();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"out.txt"});
    if (unnamed) {
        // A temporary without a name leaves nothing for the handler to remove:
        // the writing goes on and the table takes its place.
        EXPECT_TRUE(out.close());
        EXPECT_EQ(readFile("out.txt"), "half a table");
    } else {
        EXPECT_FALSE(out.close());
        EXPECT_EQ(out.failure(), OutputFailure::notReplaced);
        EXPECT_EQ(readFile("out.txt"), "kept");
    }
#endif
}

struct RefusalCase {
    const char* what;
    void (*prepare)();
    OutputFailure failure;
};

TEST(TextOutputFile, RefusedDestinationCreatesNothingAndItsWritesDoNothing) {
    const std::vector<RefusalCase> cases = {
        {"write-protected file",
         [] {
             writeFile("out.txt", "kept");
             test::setReadOnly("out.txt", true);
         },
         OutputFailure::writeProtected},
        {"directory", [] { test::createDirectory("out.txt"); }, OutputFailure::notReplaced},
#ifndef _WIN32
        {"file without any write bit",
         [] {
             writeFile("out.txt", "kept");
             ::chmod("out.txt", 0);
         },
         OutputFailure::writeProtected},
        {"FIFO", [] { ::mkfifo("out.txt", 0644); }, OutputFailure::notReplaced},
        {"dangling link", [] { ::symlink("nowhere/at/all", "out.txt"); },
         OutputFailure::notReplaced},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        c.prepare();
        const auto before = entryNames(".");
        TextOutputFile out;
        EXPECT_FALSE(out.create(test::realSystem(), "out.txt"));
        EXPECT_EQ(out.failure(), c.failure);
        EXPECT_FALSE(out.isOpen());
        out.print("lost");
        out.newLine();
        out.padToZone();
        EXPECT_EQ(out.column(), 0u);
        EXPECT_FALSE(out.close());
        EXPECT_EQ(out.failure(), c.failure);
        EXPECT_EQ(entryNames("."), before);
    }
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("out.txt", "kept"));
    ASSERT_TRUE(test::setReadOnly("out.txt", true));
    TextOutputFile out;
    EXPECT_FALSE(out.create(test::realSystem(), "out.txt"));
    EXPECT_EQ(readFile("out.txt"), "kept");
}

TEST(TextOutputFile, WriteProtectedDirectoryIsNotCreatedIn) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a read-only folder on Windows still takes new files";
#else
    // Permissions bind no root: the test runs again as a user they bind.
    if (test::ignoresPermissions()) return test::runThisTestUnprivileged();
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("locked", 0555), 0);
    ASSERT_EQ(::chdir("locked"), 0);
    TextOutputFile out;
    EXPECT_FALSE(out.create(test::realSystem(), "new.txt"));
    EXPECT_EQ(out.failure(), OutputFailure::directoryProtected);
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(entryNames(".").empty());
#endif
}

#ifndef _WIN32
// In a child process with a file-size limit and SIGXFSZ ignored, writes more
// than the limit allows; the exit status tells the failure close reported.
int writePastSizeLimit(const std::string& name, rlim_t limit, std::size_t bytes) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(100);
        TextOutputFile out;
        if (!out.create(test::realSystem(), name)) ::_exit(101);
        for (std::size_t i = 0; i < bytes; i += 10) out.print("0123456789");
        const bool complete = out.close();
        ::_exit(complete ? 102 : static_cast<int>(out.failure()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

TEST(TextOutputFile, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file-size limit (setrlimit) in a forked child";
#else
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "previous"));
    EXPECT_EQ(writePastSizeLimit("table.txt", 50000, 100000),
              static_cast<int>(OutputFailure::fileTooLarge));
    EXPECT_EQ(readFile("table.txt"), "previous");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
    // The same child within the limit succeeds, so the limit is what failed it.
    EXPECT_EQ(writePastSizeLimit("table.txt", 50000, 40000), 102);
    EXPECT_EQ(readFile("table.txt").size(), 40000u);
#endif
}

// Destinations that cannot be made, each for a reason of its own that the
// result screen can name; nothing is made and there was no table before.
TEST(TextOutputFile, ADestinationThatCannotBeMadeSaysWhy) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: the current directory removed from under the process, which "
                    "Windows does not allow";
#else
    const struct {
        const char* what;
        std::string name;
        bool removeDirectory;
        OutputFailure failure;
        std::string_view text;
    } cases[] = {
        {"name longer than an entry may be", std::string(256, 'x'), false,
         OutputFailure::nameTooLong, "the name is too long for the file system"},
        {"path longer than the system takes", std::string(5000, 'x'), false,
         OutputFailure::nameTooLong, "the name is too long for the file system"},
        {"missing directory", "missing/out.txt", false, OutputFailure::directoryMissing,
         "the directory no longer exists"},
        {"current directory removed", "out.txt", true, OutputFailure::directoryMissing,
         "the directory no longer exists"},
        {"no name", "", false, OutputFailure::notCreated, "cannot create the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        ASSERT_EQ(::mkdir("here", 0755), 0);
        ASSERT_EQ(::chdir("here"), 0);
        if (c.removeDirectory) {
            ASSERT_EQ(::rmdir((dir.path() + "/here").c_str()), 0);
        }
        TextOutputFile out;
        EXPECT_FALSE(out.create(test::realSystem(), c.name));
        EXPECT_EQ(out.failure(), c.failure);
        EXPECT_EQ(failureText(out.failure()), c.text);
        EXPECT_FALSE(out.destinationExisted());
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        EXPECT_EQ(entryNames("."), c.removeDirectory ? std::vector<std::string>{}
                                                     : std::vector<std::string>{"here"});
        if (!c.removeDirectory) {
            EXPECT_EQ(entryNames("here"), std::vector<std::string>{});
        }
    }
#endif
}

TEST(TextOutputFile, TellsWhetherATableStoodThereBefore) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("old.txt", "kept"));
    TextOutputFile out;
    ASSERT_TRUE(out.create(test::realSystem(), "old.txt"));
    EXPECT_TRUE(out.destinationExisted());
    EXPECT_TRUE(out.close());
    ASSERT_TRUE(out.create(test::realSystem(), "new.txt"));
    EXPECT_FALSE(out.destinationExisted());
    EXPECT_TRUE(out.close());
    ASSERT_EQ(::chmod("old.txt", 0444), 0);
    EXPECT_FALSE(out.create(test::realSystem(), "old.txt"));
    EXPECT_TRUE(out.destinationExisted());
    EXPECT_EQ(failureText(out.failure()), "the file is write-protected");
}

}  // namespace
}  // namespace orvantix

namespace orvantix {
namespace {

TEST(TextOutputFileInMemory, WritesZonesNumbersAndLineEndsIntoTheText) {
    std::string text = "left over";
    TextOutputFile out;
    ASSERT_TRUE(out.createInMemory(text));
    EXPECT_TRUE(text.empty());
    out.print("bildname:");
    out.padToZone();
    out.writeUnsigned(70000, 16);
    out.newLine();
    out.padToZone();
    const std::string large(TextOutputFile::bufferSize + 20000, 'x');  // more than the buffer holds
    out.print(large);
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(out.isOpen());
    EXPECT_EQ(text, "bildname:     4464\r\n" + std::string(14, ' ') + large);
    EXPECT_EQ(out.failure(), OutputFailure::none);
}

TEST(TextOutputFileInMemory, ASecondCreateWhileOpenChangesNothing) {
    std::string first, second = "kept";
    TextOutputFile out;
    ASSERT_TRUE(out.createInMemory(first));
    out.print("one");
    EXPECT_FALSE(out.createInMemory(second));
    EXPECT_FALSE(out.create(test::realSystem(), "elsewhere.txt"));
    out.print(" two");
    EXPECT_TRUE(out.close());
    EXPECT_EQ(first, "one two");
    EXPECT_EQ(second, "kept");
}

// Text formed in place needs room for all of it; where the buffer lacks that
// room it goes by print, which writes the buffer out first. Either way every
// byte arrives once, in order, and counts for the column.
TEST(TextOutputFileInMemory, TextFormedInPlaceArrivesWholeAtEveryDistanceFromTheBufferEnd) {
    const std::string entry = "63488%";
    for (std::size_t room = 0; room <= 2 * entry.size(); ++room) {
        std::string text;
        TextOutputFile out;
        ASSERT_TRUE(out.createInMemory(text));
        const std::string filler = "\r\n" + std::string(TextOutputFile::bufferSize - room - 2, 'f');
        out.print(filler);
        EXPECT_NE(out.reserve(room), nullptr) << "room " << room;
        EXPECT_EQ(out.reserve(room + 1), nullptr) << "room " << room;
        std::string expected = filler;
        for (int i = 0; i < 3; ++i) {
            if (char* at = out.reserve(entry.size())) {
                std::copy(entry.begin(), entry.end(), at);
                out.commit(at + entry.size());
            } else {
                out.print(entry);
            }
            expected += entry;
        }
        EXPECT_EQ(out.column(), filler.size() - 2 + 3 * entry.size()) << "room " << room;
        EXPECT_TRUE(out.close());
        EXPECT_EQ(text, expected) << "room " << room;
    }
}

TEST(TextOutputFileInMemory, NeverClosedLeavesTheTextEmpty) {
    std::string text;
    {
        TextOutputFile out;
        ASSERT_TRUE(out.createInMemory(text));
        out.print(std::string(10000, 'y'));
    }
    EXPECT_TRUE(text.empty());
}

}  // namespace
}  // namespace orvantix
