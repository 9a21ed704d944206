#include "platform/signal_cleanup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace orvantix {

namespace {

// The path lives in a fixed buffer so that a signal handler can read it without
// allocating; `armed` is set only once the path is complete.
constexpr std::size_t pathCapacity = 8192;
char pendingPath[pathCapacity];
volatile std::sig_atomic_t armed = 0;

}  // namespace

void registerTemporaryFile(const std::string& path) {
    armed = 0;
    if (path.size() >= pathCapacity) return;
    std::memcpy(pendingPath, path.c_str(), path.size() + 1);
    armed = 1;
}

void releaseTemporaryFile() { armed = 0; }

int createTemporaryFile(const std::string& path, const std::string& removalPath) {
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &previous);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    const int error = errno;
    if (fd >= 0) registerTemporaryFile(removalPath);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return fd;
}

void removeTemporaryFileNow() noexcept {
    if (armed) {
        armed = 0;
        ::unlink(pendingPath);
    }
}

}  // namespace orvantix
