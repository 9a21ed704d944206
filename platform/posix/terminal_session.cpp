#include "platform/posix/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/core/text_rules.h"
#include "platform/posix/signal_cleanup.h"

namespace orvantix {

namespace {

constexpr int inputFd = STDIN_FILENO;
constexpr int outputFd = STDOUT_FILENO;

constexpr int handledSignals[] = {SIGINT,  SIGTERM, SIGHUP,   SIGQUIT,
                                  SIGTSTP, SIGCONT, SIGWINCH, SIGXFSZ};
constexpr std::size_t handledCount = sizeof handledSignals / sizeof handledSignals[0];

// What signal handlers reach. A handler can only see process-wide state, so
// the one open session keeps its modes, notes and wake-up pipe here. The main
// thread changes it only while the handled signals are blocked.
struct SessionState {
    termios saved{};
    termios raw{};
    volatile std::sig_atomic_t rawMode = 0;  // the terminal is raw and must be restored
    volatile std::sig_atomic_t resized = 0;
    volatile std::sig_atomic_t resumed = 0;
    int wakeRead = -1;
    int wakeWrite = -1;
    char restoreBytes[64] = {};
    std::size_t restoreLength = 0;
    bool open = false;
    struct sigaction previous[handledCount] = {};
};

SessionState state;

sigset_t handledSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : handledSignals) sigaddset(&set, s);
    return set;
}

// Blocks the handled signals for the lifetime of the object.
struct SignalsBlocked {
    sigset_t previous;
    SignalsBlocked() {
        const sigset_t set = handledSet();
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~SignalsBlocked() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// Async-signal-safe. False when the terminal refused the bytes for good (EIO
// once it has been hung up).
bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n > 0) {
            data += n;
            length -= static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{fd, POLLOUT, 0};
            ::poll(&out, 1, 100);
        } else {
            return false;
        }
    }
    return true;
}

// Async-signal-safe: puts the saved modes back and leaves the picture with
// colours reset, the cursor shown below the grid and auto-wrap on.
void restoreTerminal() {
    if (!state.rawMode) return;
    state.rawMode = 0;
    ::tcsetattr(inputFd, TCSANOW, &state.saved);
    writeAll(outputFd, state.restoreBytes, state.restoreLength);
}

void wakeMainThread() {
    const int saved = errno;
    const char note = 1;
    [[maybe_unused]] const ssize_t n = ::write(state.wakeWrite, &note, 1);
    errno = saved;
}

void unblock(int signal) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

// Ends the program by the signal that asked for it, so the exit status tells it.
void endBySignal(int signal) {
    restoreTerminal();
    removeTemporaryFileNow();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    unblock(signal);
    ::raise(signal);
    ::_exit(128 + signal);
}

// Ctrl+Z: the terminal as it was, then the stop itself. Execution goes on here
// after SIGCONT, or at once where the system does not stop an orphaned group.
void suspendBySignal(int signal) {
    const int saved = errno;
    restoreTerminal();
    struct sigaction fallback {};
    struct sigaction ours {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, &ours);
    unblock(signal);
    ::raise(signal);
    ::sigaction(signal, &ours, nullptr);
    state.resumed = 1;
    wakeMainThread();
    errno = saved;
}

void noteResume(int) {
    state.resumed = 1;
    wakeMainThread();
}

void noteResize(int) {
    state.resized = 1;
    wakeMainThread();
}

void install(int signal, void (*handler)(int), struct sigaction& previous) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = handledSet();
    sigaddset(&action.sa_mask, SIGTTOU);  // restoring the modes from the background must not stop
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, &previous);
}

// Signals ignored when the program started (nohup, a shell without job
// control) stay ignored; a file-size limit gives the writer an error instead
// of ending the program.
void installHandlers() {
    for (std::size_t i = 0; i < handledCount; ++i) {
        const int s = handledSignals[i];
        ::sigaction(s, nullptr, &state.previous[i]);
        const bool ignored = state.previous[i].sa_handler == SIG_IGN;
        if (s == SIGXFSZ) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(s, &ignore, nullptr);
        } else if (s == SIGTSTP) {
            if (!ignored) install(s, suspendBySignal, state.previous[i]);
        } else if (s == SIGCONT) {
            install(s, noteResume, state.previous[i]);
        } else if (s == SIGWINCH) {
            install(s, noteResize, state.previous[i]);
        } else if (!ignored) {
            install(s, endBySignal, state.previous[i]);
        }
    }
}

void restoreHandlers() {
    for (std::size_t i = 0; i < handledCount; ++i)
        ::sigaction(handledSignals[i], &state.previous[i], nullptr);
}

void buildRestoreBytes() {
    std::string bytes;
    bytes += escapes::cancelSequence;
    bytes += escapes::resetAttributes;
    bytes += escapes::showCursor;
    bytes += escapes::autoWrapOn;
    bytes += escapes::lineBelowGrid;
    state.restoreLength = std::min(bytes.size(), sizeof state.restoreBytes);
    std::memcpy(state.restoreBytes, bytes.data(), state.restoreLength);
}

termios rawModes(const termios& saved) {
    termios raw = saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    raw.c_lflag |= ISIG;
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    return raw;
}

bool inForeground() { return ::tcgetpgrp(inputFd) == ::getpgrp(); }

void enterRawMode() {
    SignalsBlocked blocked;
    state.rawMode = 1;
    ::tcsetattr(inputFd, TCSADRAIN, &state.raw);
}

void drainWakePipe() {
    char buffer[64];
    while (::read(state.wakeRead, buffer, sizeof buffer) > 0) {
    }
}

// The terminal went away without a hang-up signal (or one that is ignored,
// as under nohup or `trap '' HUP`): end as a hang-up would, with the terminal
// restored where it still can be and the temporary table removed.
[[noreturn]] void terminalLost() {
    ::raise(SIGHUP);
    restoreTerminal();
    removeTemporaryFileNow();
    ::_exit(128 + SIGHUP);
}

void closePipe() {
    if (state.wakeRead >= 0) ::close(state.wakeRead);
    if (state.wakeWrite >= 0) ::close(state.wakeWrite);
    state.wakeRead = -1;
    state.wakeWrite = -1;
}

}  // namespace

bool standardStreamsAreTerminals() { return ::isatty(inputFd) == 1 && ::isatty(outputFd) == 1; }

TerminalSession::~TerminalSession() { close(); }

bool TerminalSession::open(std::string& error) {
    if (state.open) {
        error = "the terminal is already in use by this program";
        return false;
    }
    SignalsBlocked blocked;
    if (::tcgetattr(inputFd, &state.saved) != 0) {
        error =
            std::string("cannot read the terminal settings: ") + asOwnMessage(std::strerror(errno));
        return false;
    }
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot set up signal handling: ") + asOwnMessage(std::strerror(errno));
        return false;
    }
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
    state.raw = rawModes(state.saved);
    state.resized = 0;
    state.resumed = 0;
    buildRestoreBytes();
    installHandlers();
    // Marked raw first: a signal between the two restores modes that were
    // perhaps not changed yet, which is harmless.
    state.rawMode = 1;
    if (::tcsetattr(inputFd, TCSADRAIN, &state.raw) != 0) {
        error = std::string("cannot set the terminal to raw mode: ") +
                asOwnMessage(std::strerror(errno));
        state.rawMode = 0;
        restoreHandlers();
        closePipe();
        return false;
    }
    state.open = true;
    open_ = true;
    return true;
}

void TerminalSession::close() {
    if (!open_) return;
    {
        SignalsBlocked blocked;
        if (state.rawMode) {
            state.rawMode = 0;
            writeAll(outputFd, state.restoreBytes, state.restoreLength);
            ::tcsetattr(inputFd, TCSADRAIN, &state.saved);
        }
        restoreHandlers();
        closePipe();
        state.open = false;
        open_ = false;
    }
}

// Nothing is read while the program is stopped or in the background.
std::size_t TerminalSession::readInput(char* buffer, std::size_t capacity) {
    if (!state.rawMode || capacity == 0) return 0;
    const ssize_t n = ::read(inputFd, buffer, capacity);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n < 0 && errno == EIO) terminalLost();
    // Raw mode returns 0 both when nothing was typed and at the end of a
    // terminal that has been hung up; only the latter reports a hang-up.
    if (n == 0) {
        pollfd in{inputFd, 0, 0};
        if (::poll(&in, 1, 0) > 0 && (in.revents & (POLLHUP | POLLERR | POLLNVAL))) terminalLost();
    }
    return 0;
}

// Output while the terminal is not the program's (stopped, in the background)
// is dropped; the resume repaints the whole grid.
void TerminalSession::writeOutput(std::string_view bytes) {
    if (!state.rawMode) return;
    if (!writeAll(outputFd, bytes.data(), bytes.size()) && (errno == EIO || errno == ENXIO))
        terminalLost();
}

// The terminal is watched for a hang-up even when no input is wanted (poll
// reports POLLHUP and POLLERR whatever it was asked), and a hang-up counts
// before input: a terminal that has gone away also reads as readable, at its
// end, for ever.
TerminalEvents TerminalSession::wait(int timeoutMs, bool watchInput) {
    const short inputEvents = watchInput ? POLLIN : 0;
    pollfd fds[2] = {{state.wakeRead, POLLIN, 0}, {inputFd, inputEvents, 0}};
    const nfds_t count = state.rawMode ? 2 : 1;
    const int ready = ::poll(fds, count, timeoutMs < 0 ? -1 : timeoutMs);
    TerminalEvents events = takeEvents();
    if (ready > 0 && count == 2) {
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            terminalLost();
        else if (fds[1].revents & POLLIN)
            events.input = true;
    }
    return events;
}

// A resume counts once the program has the terminal again: raw mode is back
// and the grid must be repainted. In the background it waits for the next one.
TerminalEvents TerminalSession::takeEvents() {
    TerminalEvents events;
    drainWakePipe();
    if (state.resized) {
        state.resized = 0;
        events.resized = true;
    }
    if (state.resumed && inForeground()) {
        state.resumed = 0;
        enterRawMode();
        events.resumed = true;
    }
    return events;
}

TerminalSize TerminalSession::size() {
    winsize ws{};
    if (::ioctl(outputFd, TIOCGWINSZ, &ws) == 0 || ::ioctl(inputFd, TIOCGWINSZ, &ws) == 0) {
        return TerminalSize{ws.ws_row, ws.ws_col};
    }
    return TerminalSize{};
}

std::int64_t TerminalSession::nowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace orvantix
