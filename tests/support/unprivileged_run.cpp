#include "support/unprivileged_run.h"

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/temp_directory.h"

namespace orvantix::test {

namespace {

// Set in the child's environment, so that a child that permissions still do
// not bind fails instead of starting another.
constexpr const char* rerunMark = "ORVANTIX_TEST_UNPRIVILEGED_RUN";

// Copies this test program into a fresh directory open to all, so that the
// user may run it wherever the build is (a home directory of mode 0700, say);
// the copy's path, or "" when it cannot be made.
std::string copyOfThisProgram(const std::string& directory) {
    const std::string copy = directory + "/tests";
    const std::string bytes = readFile("/proc/self/exe");
    if (bytes.empty() || !writeFile(copy, bytes) || ::chmod(copy.c_str(), 0755) != 0 ||
        ::chmod(directory.c_str(), 0755) != 0)
        return "";
    return copy;
}

// What the child wrote to its standard output and error, read to the end.
std::string readAll(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

void runThisTestUnprivileged() {
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    ASSERT_NE(test, nullptr);
    ASSERT_EQ(std::getenv(rerunMark), nullptr) << "the unprivileged run still ignores permissions";
    const std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::string place = "/tmp/orvantix-unprivileged.XXXXXX";
    ASSERT_NE(::mkdtemp(place.data()), nullptr) << std::strerror(errno);
    const std::string program = copyOfThisProgram(place);
    ASSERT_NE(program, "") << "no copy of the test program could be made in " << place;
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        if (::chdir("/") != 0 || ::setgroups(0, nullptr) != 0 ||
            ::setgid(unprivilegedUser) != 0 || ::setuid(unprivilegedUser) != 0)
            ::_exit(125);
        ::setenv(rerunMark, "1", 1);
        ::unsetenv("TMPDIR");  // the root's scratch directory may be closed to the user
        ::execl(program.c_str(), program.c_str(), filter.c_str(), "--gtest_color=no",
                static_cast<char*>(nullptr));
        ::_exit(126);
    }
    ::close(output[1]);
    const std::string said = readAll(output[0]);
    ::close(output[0]);
    int status = 0;
    const pid_t ended = ::waitpid(child, &status, 0);
    ::unlink(program.c_str());
    ::rmdir(place.c_str());
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged run ended by a signal:\n" << said;
    ASSERT_NE(WEXITSTATUS(status), 125) << "the user " << unprivilegedUser << " cannot be taken";
    ASSERT_NE(WEXITSTATUS(status), 126) << "the copy of the test program cannot be run";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "as user " << unprivilegedUser << ":\n" << said;
    EXPECT_EQ(said.find("[  SKIPPED ]"), std::string::npos)
        << "skipped as user " << unprivilegedUser << " too:\n" << said;
    EXPECT_NE(said.find("[  PASSED  ] 1 test."), std::string::npos) << said;
}

}  // namespace orvantix::test
#endif
