// The commands on a name that another program keeps turning into a FIFO and
// back: whatever the name is at the moment the command opens it, the command
// ends by itself, with its table, its verdict or its refusal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pty_harness.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"

namespace orvantix::test {
namespace {

// Swaps the names a and b (each stays there all the time, as the one thing
// or the other) as fast as the system allows, until it is destroyed.
class NameSwapper {
public:
    NameSwapper(std::string a, std::string b)
        : a_(std::move(a)), b_(std::move(b)), thread_([this] { swapUntilStopped(); }) {}
    ~NameSwapper() {
        stop_ = true;
        thread_.join();
    }
    NameSwapper(const NameSwapper&) = delete;
    NameSwapper& operator=(const NameSwapper&) = delete;
    long swaps() const { return swaps_; }

private:
    void swapUntilStopped() {
        while (!stop_) {
            if (::renameat2(AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0)
                ++swaps_;
        }
    }
    std::string a_;
    std::string b_;
    std::atomic<bool> stop_{false};
    std::atomic<long> swaps_{0};
    std::thread thread_;
};

// Only the outcomes of a regular file or of a FIFO: the text the command
// prints for one of them, or nothing.
bool isOutcomeOfEither(const std::string& standardError) {
    return standardError.empty() ||
           standardError.find(": not a regular file\n") != std::string::npos;
}

// Each command many times while the name it reads changes under it. A run
// that hangs is ended by the harness's wait and shows as killed; every run
// must have ended with its own status instead.
TEST(ChangingNames, ANameSwappedWithAFifoNeverMakesACommandHang) {
    const TemporaryDirectory dir;
    ASSERT_TRUE(writeFile("logo.bmp", logoBitmap()));
    const PlainRun made = runWithoutTerminal(dir.path(), StandardInput::nullDevice,
                                             {"convert", "-o", "table.txt", "logo.bmp"});
    ASSERT_EQ(made.status.code(), 0) << made.standardError;
    ASSERT_EQ(::mkfifo("fifo-for-table", 0600), 0);
    ASSERT_EQ(::mkfifo("fifo-for-picture", 0600), 0);
    struct Case {
        std::vector<std::string> arguments;
        std::string swappedWith;
    };
    const std::vector<Case> cases = {
        {{"check", "table.txt"}, "fifo-for-table"},
        {{"decode", "-o", "-", "table.txt"}, "fifo-for-table"},
        {{"convert", "--any-picture", "-o", "-", "logo.bmp"}, "fifo-for-picture"},
    };
    constexpr int runsPerCommand = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const NameSwapper swapper(c.arguments.back(), c.swappedWith);
        int ended = 0;
        for (int i = 0; i < runsPerCommand; ++i) {
            const PlainRun run =
                runWithoutTerminal(dir.path(), StandardInput::nullDevice, c.arguments);
            ASSERT_FALSE(run.status.killedBy(SIGKILL)) << "run " << i << " hung";
            ASSERT_TRUE(run.status.exited()) << run.status.describe();
            EXPECT_LE(run.status.code(), 1) << run.standardError;
            EXPECT_TRUE(isOutcomeOfEither(run.standardError)) << run.standardError;
            ++ended;
        }
        EXPECT_EQ(ended, runsPerCommand);
        EXPECT_GT(swapper.swaps(), 0) << "the name never changed";
    }
}

}  // namespace
}  // namespace orvantix::test
