// The terminal session's ways of seeing that its terminal has gone, each on
// its own: a read that fails, a read of nothing at the input's end, a wait
// that reports a hang-up and a write the terminal refuses. Each ends the
// program as a hang-up does, also where the hang-up signal is ignored.

#include "platform/posix/terminal_session.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

namespace orvantix::test {
namespace {

// What the child's end says: "hang-up" for the status a hang-up gives,
// "went on" when the call returned, or the status otherwise.
std::string endOf(int status) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGHUP) return "hang-up";
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return "went on";
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(WEXITSTATUS(status));
}

// In a child with standard input and output on a pseudo-terminal and the
// hang-up signal ignored (as under nohup): opens the session, lets goAway
// take the terminal away (it gets the master), then makes the one call.
// inBackground: the pseudo-terminal is the child's controlling terminal and
// the session runs in a process group of its own behind it, where a read
// fails (EIO) as a read of a terminal that has gone does.
std::string endAfter(const std::function<void(int master)>& goAway,
                     const std::function<void(TerminalSession&)>& call,
                     bool inBackground = false) {
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pseudo-terminal";
    int parentDone[2];
    if (::pipe(parentDone) != 0) return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);
        ::dup2(slave, STDIN_FILENO);
        ::dup2(slave, STDOUT_FILENO);
        ::close(slave);
        ::close(parentDone[1]);
        if (inBackground) {
            ::setsid();
            if (::ioctl(STDIN_FILENO, TIOCSCTTY, 0) != 0) ::_exit(6);
            const pid_t worker = ::fork();
            if (worker != 0) {
                int status = 0;
                ::waitpid(worker, &status, 0);
                ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 7);
            }
            ::setpgid(0, 0);
            ::signal(SIGTTIN, SIG_IGN);
            ::signal(SIGTTOU, SIG_IGN);
        }
        TerminalSession session;
        std::string error;
        if (!session.open(error)) ::_exit(3);
        char done = 0;
        if (::read(parentDone[0], &done, 1) != 0) ::_exit(5);  // the parent's copies are closed
        goAway(master);
        call(session);
        ::_exit(0);
    }
    ::close(slave);
    ::close(master);
    ::close(parentDone[0]);
    ::close(parentDone[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return endOf(status);
}

void closeTerminal(int master) { ::close(master); }

// Standard input becomes the read end of an empty pipe whose writer has gone:
// a read gives nothing and poll reports the hang-up, as a terminal whose line
// was hung up does.
void endInput(int master) {
    ::close(master);
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(4);
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
}

TEST(TerminalSessionHangUp, EachWayTheTerminalEndsIsAHangUpOnItsOwn) {
    char buffer[16];
    const auto read = [&](TerminalSession& s) { s.readInput(buffer, sizeof buffer); };
    EXPECT_EQ(endAfter([](int) {}, read, true), "hang-up") << "a read that fails";
    const struct {
        const char* way;
        std::function<void(int)> goAway;
        std::function<void(TerminalSession&)> call;
    } cases[] = {
        {"a read of a closed terminal", closeTerminal, read},
        {"a read of nothing at the input's end", endInput,
         read},
        {"a wait for input", closeTerminal, [](TerminalSession& s) { s.wait(2000, true); }},
        {"a wait for a resize only", closeTerminal,
         [](TerminalSession& s) { s.wait(2000, false); }},
        {"a write", closeTerminal, [](TerminalSession& s) { s.writeOutput("frame"); }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(endAfter(c.goAway, c.call), "hang-up") << c.way;
    }
}

// The same calls on a terminal that is still there return.
TEST(TerminalSessionHangUp, ATerminalStillThereIsNoHangUp) {
    char buffer[16];
    const auto stay = [](int) {};
    EXPECT_EQ(endAfter(stay, [&](TerminalSession& s) { s.readInput(buffer, sizeof buffer); }),
              "went on");
    EXPECT_EQ(endAfter(stay, [](TerminalSession& s) { s.wait(10, true); }), "went on");
    EXPECT_EQ(endAfter(stay, [](TerminalSession& s) { s.writeOutput("frame"); }), "went on");
}

}  // namespace
}  // namespace orvantix::test
