// Regular files read forward on POSIX systems.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/text_rules.h"
#include "platform/posix/system_functions.h"

namespace orvantix {

namespace {

OpenFailure failureOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return OpenFailure::directory;
    if (S_ISREG(mode)) return OpenFailure::none;
    return OpenFailure::notRegular;
}

OpenedFile refusal(OpenFailure failure, int error = 0) {
    OpenedFile opened;
    opened.facts.failure = failure;
    if (failure == OpenFailure::systemError)
        opened.facts.systemText = asOwnMessage(std::strerror(error));
    return opened;
}

bool meansNotFound(int error) { return error == ENOENT || error == ENOTDIR; }

}  // namespace

// The type is looked at before the open, so a FIFO's writer or a device never
// sees one, and again on the open descriptor, which decides: O_NONBLOCK keeps
// the open from hanging should the name have turned into a FIFO in between,
// and O_NOCTTY keeps a terminal from becoming the program's. For a regular
// file O_NONBLOCK has no effect on reads, so it stays set.
OpenedFile openFileForReading(const std::string& name) {
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        const int error = errno;
        return refusal(meansNotFound(error) ? OpenFailure::notFound : OpenFailure::systemError,
                       error);
    }
    if (const OpenFailure kind = failureOfMode(st.st_mode); kind != OpenFailure::none)
        return refusal(kind);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return refusal(meansNotFound(errno) ? OpenFailure::notFound : OpenFailure::unreadable);
    if (::fstat(fd, &st) != 0 || failureOfMode(st.st_mode) != OpenFailure::none) {
        const OpenFailure kind = failureOfMode(st.st_mode);
        ::close(fd);
        return refusal(kind == OpenFailure::none ? OpenFailure::unreadable : kind);
    }
    OpenedFile opened;
    opened.handle = fd;
    opened.facts.failure = OpenFailure::none;
    opened.facts.size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    opened.facts.identity =
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    return opened;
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
