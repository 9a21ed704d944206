// Regular files read forward on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/core/backend.h"

namespace orvantix {

// The type is looked at before the open, so a FIFO's writer or a device never
// sees one, and again on the open descriptor, which O_NONBLOCK keeps from
// hanging should the name have changed in between. For a regular file
// O_NONBLOCK has no effect on reads, so it stays set.
SystemHandle openRegularFile(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return noHandle;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return noHandle;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return noHandle;
    }
    return fd;
}

std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) {
    ssize_t got = 0;
    do {
        got = ::read(static_cast<int>(file), buffer, capacity);
    } while (got < 0 && errno == EINTR);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::uint64_t seekFile(SystemHandle file, std::uint64_t offset) {
    const int fd = static_cast<int>(file);
    struct stat st {};
    const std::uint64_t size =
        ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    const std::uint64_t target = offset < size ? offset : size;
    if (::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        ::lseek(fd, 0, SEEK_END);
        return size;
    }
    return target;
}

void closeFile(SystemHandle file) {
    if (file != noHandle) ::close(static_cast<int>(file));
}

}  // namespace orvantix
