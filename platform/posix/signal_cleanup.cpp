#include "platform/posix/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

namespace orvantix {

namespace {

// The name lives in a fixed buffer so that a signal handler can read it without
// allocating; `armed` is set only once the name is complete. An entry name is
// at most 255 bytes on every file system the program writes to.
constexpr std::size_t nameCapacity = 512;
char pendingName[nameCapacity];
int pendingDirectory = -1;
volatile std::sig_atomic_t armed = 0;

}  // namespace

void registerTemporaryFile(int directoryFd, const std::string& name) {
    armed = 0;
    if (name.empty() || name.size() >= nameCapacity || name.find('/') != std::string::npos) return;
    std::memcpy(pendingName, name.c_str(), name.size() + 1);
    pendingDirectory = directoryFd;
    armed = 1;
}

void releaseTemporaryFile() { armed = 0; }

int createTemporaryFile(int directoryFd, const std::string& name) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const int fd = ::openat(directoryFd, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0600);
    const int error = errno;
    if (fd >= 0) registerTemporaryFile(directoryFd, name);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd;
}

bool nameTemporaryFile(int fd, int directoryFd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const bool named =
        ::linkat(AT_FDCWD, self.c_str(), directoryFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    const int error = errno;
    if (named) registerTemporaryFile(directoryFd, name);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return named;
}

void removeTemporaryFileNow() noexcept {
    if (armed) {
        armed = 0;
        ::unlinkat(pendingDirectory, pendingName, 0);
    }
}

namespace {

// The signal stays blocked while its handler runs, so the raise takes effect,
// with the default action, once the handler returns.
extern "C" void endWithoutTemporary(int signal) {
    removeTemporaryFileNow();
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

}  // namespace

void removeTemporaryFileOnEndingSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGXFSZ, &ignore, nullptr);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction previous {};
        if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = endWithoutTemporary;
        sigfillset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
    }
}

}  // namespace orvantix
