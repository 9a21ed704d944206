#include "platform/file_numbers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvantix {

ByteReader::~ByteReader() { close(); }

// Only a regular file opens. The type is looked at before the open, so a FIFO's
// writer or a device never sees one, and again on the open descriptor, which
// O_NONBLOCK keeps from hanging should the name have changed in between. For a
// regular file O_NONBLOCK has no effect on reads, so it stays set.
bool ByteReader::open(const std::string& name) {
    if (isOpen() || name.empty()) return false;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    next_ = 0;
    filled_ = 0;
    position_ = 0;
    atEnd_ = false;
    return true;
}

// A read error counts as the end of the file: the reads that follow give 0.
bool ByteReader::refill() {
    ssize_t got = 0;
    do {
        got = ::read(fd_, buffer_.data(), buffer_.size());
    } while (got < 0 && errno == EINTR);
    next_ = 0;
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return filled_ > 0;
}

// The buffer is used up: refill it, or at the end store 0. A reader that is
// not open never has bytes buffered and stores nothing.
void ByteReader::readByteAfterBuffer(std::uint8_t& target) {
    if (!isOpen()) return;
    if (atEnd_ || !refill()) {
        atEnd_ = true;
        target = 0;
        return;
    }
    target = buffer_[next_++];
    ++position_;
}

void ByteReader::close() {
    if (!isOpen()) return;
    ::close(fd_);
    fd_ = -1;
    next_ = 0;
    filled_ = 0;
    position_ = 0;
    atEnd_ = false;
}

FileNumbers::FileNumbers() = default;
FileNumbers::~FileNumbers() = default;

int FileNumbers::freeFileNumber() const {
    for (int number = 1; number <= highestNumber; ++number)
        if (!slots_[number]) return number;
    return 0;
}

void FileNumbers::open(const std::string& name, int number) {
    if (!isFree(number)) return;
    auto reader = std::make_unique<ByteReader>();
    if (reader->open(name)) slots_[number] = std::move(reader);
}

void FileNumbers::readByte(int number, std::uint8_t& target) {
    if (ByteReader* r = reader(number)) r->readByte(target);
}

void FileNumbers::close(int number) {
    if (valid(number)) slots_[number].reset();
}

ByteReader* FileNumbers::reader(int number) {
    return valid(number) ? slots_[number].get() : nullptr;
}

// A number outside 1 to 254 is never free: nothing can be opened under it.
bool FileNumbers::isFree(int number) const { return valid(number) && !slots_[number]; }

}  // namespace orvantix
