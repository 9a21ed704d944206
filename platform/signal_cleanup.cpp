#include "platform/signal_cleanup.h"

#include <unistd.h>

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

void removeTemporaryFileNow() noexcept {
    if (armed) {
        armed = 0;
        ::unlink(pendingPath);
    }
}

}  // namespace orvantix
