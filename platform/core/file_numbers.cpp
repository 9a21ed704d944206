#include "platform/core/file_numbers.h"

#include <algorithm>

namespace orvantix {

ByteReader::~ByteReader() { close(); }

// Only a regular file opens, and never one that would block: the backend
// refuses FIFOs, devices and directories. An empty name names no file, and a
// reader already open refuses as if the name were not there.
FileFacts ByteReader::open(System& system, const std::string& name) {
    if (isOpen() || name.empty()) return FileFacts{};
    OpenedFile opened = system.openForReading(name);
    if (!opened.facts || opened.handle == noHandle) return opened.facts;
    system_ = &system;
    file_ = opened.handle;
    startReading(buffer_.data(), 0);
    return opened.facts;
}

// All of the bytes stand ready at once, so the first refill finds the end.
bool ByteReader::openBytes(std::string_view bytes) {
    if (isOpen()) return false;
    inMemory_ = true;
    startReading(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return true;
}

// A read error counts as the end of the file: the reads that follow give 0.
bool ByteReader::refill() {
    if (inMemory_) return false;
    next_ = 0;
    filled_ = system_->readFile(file_, buffer_.data(), buffer_.size());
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
    target = data_[next_++];
    ++position_;
}

// The file stands behind the buffered bytes, at position_ + what is left in
// the buffer, so past the buffer the seek goes to position_ + count. Bytes in
// memory are all buffered: a skip past them is the end.
void ByteReader::skip(std::uint64_t count) {
    if (!isOpen() || atEnd_ || count == 0) return;
    const std::size_t buffered = filled_ - next_;
    if (count <= buffered) {
        next_ += static_cast<std::size_t>(count);
        position_ += count;
        return;
    }
    position_ += buffered;
    count -= buffered;
    next_ = 0;
    filled_ = 0;
    const std::uint64_t wanted = position_ + count;
    const std::uint64_t reached = inMemory_ ? position_ : system_->seekFile(file_, wanted);
    position_ = std::max(position_, reached);
    if (reached < wanted) atEnd_ = true;
}

void ByteReader::close() {
    if (!isOpen()) return;
    if (!inMemory_) system_->closeFile(file_);
    system_ = nullptr;
    file_ = noHandle;
    inMemory_ = false;
    startReading(buffer_.data(), 0);
}

// Opening and closing both leave the reader at position 0 of what it holds now.
void ByteReader::startReading(const std::uint8_t* data, std::size_t filled) {
    data_ = data;
    next_ = 0;
    filled_ = filled;
    position_ = 0;
    atEnd_ = false;
}

FileNumbers::FileNumbers(System& system) : system_(system) {}
FileNumbers::~FileNumbers() = default;

int FileNumbers::freeFileNumber() const {
    for (int number = 1; number <= highestNumber; ++number)
        if (!slots_[number]) return number;
    return 0;
}

void FileNumbers::open(const std::string& name, int number) {
    if (!isFree(number)) return;
    auto reader = std::make_unique<ByteReader>();
    if (reader->open(system_, name)) slots_[number] = std::move(reader);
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
