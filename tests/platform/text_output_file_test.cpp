#include "platform/text_output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "platform/fixed_field.h"
#include "platform/signal_cleanup.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using namespace std::string_literals;
using test::entryNames;
using test::readFile;
using test::TemporaryDirectory;
using test::writeFile;

mode_t permissionsOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

mode_t currentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

TEST(TextOutputFile, PrintZonesCountBytesSinceTheLastLineEnd) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create("zones.txt"));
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
    ASSERT_TRUE(out.create("numbers.txt"));
    const std::vector<std::pair<std::uint64_t, int>> numbers = {
        {0, 8},      {255, 8},    {300, 8},          {65535, 16},
        {65541, 16}, {63488, 16}, {4294967295u, 32}, {4294967296u + 7, 32},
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
              "0,255,44,65535,5,63488,4294967295,7,\r\n"
              "0102202304050612:\0\0\0           'Longdatareadhelper\r\n"s);
}

TEST(TextOutputFile, ManySmallAndLargeWritesArriveWhole) {
    const TemporaryDirectory dir;
    std::string expected;
    TextOutputFile out;
    ASSERT_TRUE(out.create("big.txt"));
    for (int i = 0; i < 20000; ++i) {
        out.writeUnsigned(static_cast<std::uint64_t>(i), 16);
        out.print(", ");
        expected += std::to_string(i) + ", ";
    }
    const std::string block(3 * 8192 + 5, 'q');  // larger than the buffer in one go
    out.print(block);
    expected += block;
    ASSERT_TRUE(out.close());
    EXPECT_EQ(out.failure(), OutputFailure::none);
    EXPECT_EQ(readFile("big.txt"), expected);
}

TEST(TextOutputFile, ReplacesTheDestinationOnlyAtCloseAndKeepsItsPermissions) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp_16.txt", "previous table"));
    ASSERT_EQ(::chmod("logo.bmp_16.txt", 0640), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.create("logo.bmp_16.txt"));
    out.print("new table");
    out.newLine();
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "previous table");
    const auto during = entryNames(".");
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].rfind(".logo.bmp_16.txt.", 0), 0u) << during[0];
    EXPECT_EQ(during[0].size(), std::string(".logo.bmp_16.txt.XXXXXX").size());
    EXPECT_TRUE(out.close());
    EXPECT_EQ(readFile("logo.bmp_16.txt"), "new table\r\n");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"logo.bmp_16.txt"});
    EXPECT_EQ(permissionsOf("logo.bmp_16.txt"), 0640u);
    EXPECT_FALSE(out.close());  // nothing open any more
}

TEST(TextOutputFile, NewFileGetsTheUsualPermissions) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create("fresh.txt"));
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("fresh.txt"), "");
    EXPECT_EQ(permissionsOf("fresh.txt"), 0666u & ~currentUmask());
}

TEST(TextOutputFile, WritesThroughALinkIntoTheFileItNames) {
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("kept", 0755), 0);
    ASSERT_TRUE(writeFile("kept/table.txt", "old"));
    ASSERT_EQ(::symlink("kept/table.txt", "table.txt"), 0);
    TextOutputFile out;
    ASSERT_TRUE(out.create("table.txt"));
    out.print("new");
    ASSERT_TRUE(out.close());
    EXPECT_EQ(readFile("kept/table.txt"), "new");
    EXPECT_EQ(entryNames("kept"), std::vector<std::string>{"table.txt"});
    struct stat st {};
    ASSERT_EQ(::lstat("table.txt", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(TextOutputFile, SecondCreateOnAnOpenFileChangesNothing) {
    const TemporaryDirectory dir;
    TextOutputFile out;
    ASSERT_TRUE(out.create("one.txt"));
    out.print("abc");
    EXPECT_FALSE(out.create("two.txt"));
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
        ASSERT_TRUE(out.create("out.txt"));
        out.print(std::string(20000, 'x'));
    }
    EXPECT_EQ(readFile("out.txt"), "kept");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"out.txt"});
}

TEST(TextOutputFile, SignalCleanupFindsTheTemporaryFromAnyDirectory) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("out.txt", "kept"));
    TextOutputFile out;
    ASSERT_TRUE(out.create("out.txt"));
    out.print("half a table");
    ASSERT_EQ(::chdir("/"), 0);  // the handler may run anywhere
    removeTemporaryFileNow();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"out.txt"});
    EXPECT_FALSE(out.close());
    EXPECT_EQ(out.failure(), OutputFailure::notReplaced);
    EXPECT_EQ(readFile("out.txt"), "kept");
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
             ::chmod("out.txt", 0444);
         },
         OutputFailure::writeProtected},
        {"file without any write bit",
         [] {
             writeFile("out.txt", "kept");
             ::chmod("out.txt", 0);
         },
         OutputFailure::writeProtected},
        {"directory", [] { ::mkdir("out.txt", 0755); }, OutputFailure::notReplaced},
        {"FIFO", [] { ::mkfifo("out.txt", 0644); }, OutputFailure::notReplaced},
        {"dangling link", [] { ::symlink("nowhere/at/all", "out.txt"); },
         OutputFailure::notReplaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TemporaryDirectory dir;
        c.prepare();
        const auto before = entryNames(".");
        TextOutputFile out;
        EXPECT_FALSE(out.create("out.txt"));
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
    ASSERT_EQ(::chmod("out.txt", 0444), 0);
    TextOutputFile out;
    EXPECT_FALSE(out.create("out.txt"));
    EXPECT_EQ(readFile("out.txt"), "kept");
}

TEST(TextOutputFile, WriteProtectedDirectoryIsNotCreatedIn) {
    if (test::ignoresPermissions())
        GTEST_SKIP() << "running with permission to write any directory (root)";
    const TemporaryDirectory dir;
    ASSERT_EQ(::mkdir("locked", 0555), 0);
    ASSERT_EQ(::chdir("locked"), 0);
    TextOutputFile out;
    EXPECT_FALSE(out.create("new.txt"));
    EXPECT_EQ(out.failure(), OutputFailure::notCreated);
    EXPECT_FALSE(out.close());
    EXPECT_TRUE(entryNames(".").empty());
}

// In a child process with a file-size limit and SIGXFSZ ignored, writes more
// than the limit allows; the exit status tells the failure close reported.
int writePastSizeLimit(const std::string& name, rlim_t limit, std::size_t bytes) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &cap) != 0) ::_exit(100);
        TextOutputFile out;
        if (!out.create(name)) ::_exit(101);
        for (std::size_t i = 0; i < bytes; i += 10) out.print("0123456789");
        const bool complete = out.close();
        ::_exit(complete ? 102 : static_cast<int>(out.failure()));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TextOutputFile, FailedWriteKeepsThePreviousFileAndLeavesNoTemporary) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("table.txt", "previous"));
    EXPECT_EQ(writePastSizeLimit("table.txt", 50000, 100000),
              static_cast<int>(OutputFailure::fileTooLarge));
    EXPECT_EQ(readFile("table.txt"), "previous");
    EXPECT_EQ(entryNames("."), std::vector<std::string>{"table.txt"});
    // The same child within the limit succeeds, so the limit is what failed it.
    EXPECT_EQ(writePastSizeLimit("table.txt", 50000, 40000), 102);
    EXPECT_EQ(readFile("table.txt").size(), 40000u);
}

TEST(TextOutputFile, FailureTexts) {
    EXPECT_EQ(failureText(OutputFailure::none), "");
    EXPECT_EQ(failureText(OutputFailure::notCreated), "cannot create the file");
    EXPECT_EQ(failureText(OutputFailure::writeProtected), "the file is write-protected");
    EXPECT_EQ(failureText(OutputFailure::writeFailed), "write error");
    EXPECT_EQ(failureText(OutputFailure::diskFull), "disk full");
    EXPECT_EQ(failureText(OutputFailure::fileTooLarge), "file size limit reached");
    EXPECT_EQ(failureText(OutputFailure::notReplaced), "cannot replace the file");
}

}  // namespace
}  // namespace orvantix
