// A data file that cannot be written completely is reported as such, leaves no
// temporary file behind and never replaces the file of that name that was there.

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/real_system.h"
#include "support/temp_directory.h"
#include "support/unprivileged_run.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

const std::string destination = "logo.bmp_16.txt";
const std::string previous = "the table of an earlier conversion\r\n";

// The largest picture in format 1, some 150 kB of text.
DataFileResult convertLargest() {
    DataFileWriter writer;
    writer.open(test::realSystem(), "logo.bmp", OutputFormat::words, BitmapInfo{176, 132, 24, 54},
                [] { return LocalTime{2024, 1, 2, 3, 4, 5}; });
    for (int i = 0; i < 176 * 132; ++i) writer.putPixel(static_cast<PixelWord>(i * 7));
    return writer.close();
}

TEST(OutputFailure, AWriteProtectedDestinationIsNotReplaced) {
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile(destination, previous));
    ASSERT_TRUE(test::setReadOnly(destination, true));
    const DataFileResult result = convertLargest();
    EXPECT_FALSE(result.complete());
    EXPECT_EQ(result.failure, OutputFailure::writeProtected);
    EXPECT_EQ(result.bytesWritten, 46466u) << "the count is still reported";
    EXPECT_EQ(test::readFile(destination), previous);
    EXPECT_EQ(test::entryNames(dir.path()), std::vector<std::string>{destination});
}

TEST(OutputFailure, AReadOnlyDirectoryGetsNoFile) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a read-only folder on Windows still takes new files";
#else
    // Permissions bind no root: the test runs again as a user they bind.
    if (test::ignoresPermissions()) return test::runThisTestUnprivileged();
    const test::TemporaryDirectory dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    const DataFileResult result = convertLargest();
    ::chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(result.failure, OutputFailure::directoryProtected);
    EXPECT_FALSE(result.hadTable);
    EXPECT_TRUE(test::entryNames(dir.path()).empty());
#endif
}

// The limit is set in a child process, which reports the outcome in its exit
// status: 0 when the file was complete, otherwise 10 plus the failure.
TEST(OutputFailure, AFileSizeLimitCutsTheFileAndKeepsThePreviousOne) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: a file-size limit (setrlimit) in a forked child";
#else
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile(destination, previous));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16384, 16384};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(2);
        const DataFileResult result = convertLargest();
        ::_exit(result.complete() ? 0 : 10 + static_cast<int>(result.failure));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10 + static_cast<int>(OutputFailure::fileTooLarge));
    EXPECT_EQ(test::readFile(destination), previous);
    EXPECT_EQ(test::entryNames(dir.path()), std::vector<std::string>{destination});
#endif
}

TEST(OutputFailure, AConversionAbandonedBeforeCloseLeavesThePreviousFile) {
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile(destination, previous));
    {
        DataFileWriter writer;
        writer.open(test::realSystem(), "logo.bmp", OutputFormat::words,
                    BitmapInfo{176, 132, 24, 54}, [] { return LocalTime{}; });
        for (int i = 0; i < 10000; ++i) writer.putPixel(1);
    }
    EXPECT_EQ(test::readFile(destination), previous);
    EXPECT_EQ(test::entryNames(dir.path()), std::vector<std::string>{destination});
}

TEST(OutputFailure, ACompleteFileReplacesThePreviousOne) {
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeFile(destination, previous));
    const DataFileResult result = convertLargest();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.failure, OutputFailure::none);
    EXPECT_NE(test::readFile(destination), previous);
    EXPECT_EQ(test::entryNames(dir.path()), std::vector<std::string>{destination});
}

TEST(OutputFailure, AWriterNeverOpenedCreatesNothing) {
    const test::TemporaryDirectory dir;
    DataFileWriter writer;
    writer.putPixel(0);
    EXPECT_EQ(writer.close().failure, OutputFailure::notCreated);
    EXPECT_TRUE(test::entryNames(dir.path()).empty());
}

}  // namespace
}  // namespace orvantix
