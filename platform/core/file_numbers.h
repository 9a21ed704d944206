#pragma once
// Bitmap files held under small numbers (1 to 254) and read one byte at a time.
// The data file is a TextOutputFile that its writer owns directly.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/system.h"
#include "platform/core/system_handle.h"

namespace orvantix {

// A regular file read strictly forward through an 8192-byte buffer.
class ByteReader {
public:
    ByteReader() = default;
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Opens name (relative to the current directory of system, which outlives
    // the reading) for reading, and says what it found. Only regular files
    // open; FIFOs, devices and directories fail without blocking. Fails and
    // changes nothing when a file is already open here.
    FileFacts open(System& system, const std::string& name);
    // Reads bytes as if they were a file's content, for a picture that is
    // already in memory; the caller keeps them unchanged until close. Fails
    // and changes nothing when a file is already open here.
    bool openBytes(std::string_view bytes);
    // Stores the next byte into target; 0 at or past the end (a read error counts
    // as the end); nothing when not open.
    void readByte(std::uint8_t& target) {
        if (next_ < filled_) {
            target = data_[next_++];
            ++position_;
            return;
        }
        readByteAfterBuffer(target);
    }
    // Stores the next count bytes into target when the buffer holds them all
    // and returns true; otherwise reads nothing and returns false.
    bool takeBuffered(std::uint8_t* target, std::size_t count) {
        if (filled_ - next_ < count) return false;
        for (std::size_t i = 0; i < count; ++i) target[i] = data_[next_ + i];
        next_ += count;
        position_ += count;
        return true;
    }
    // The bytes the buffer holds from the next one on, to be read where they
    // stand and then passed over with passBuffered.
    const std::uint8_t* bufferedBytes() const { return data_ + next_; }
    std::size_t bufferedCount() const { return filled_ - next_; }
    // Moves past count of the buffered bytes, at most bufferedCount().
    void passBuffered(std::size_t count) {
        next_ += count;
        position_ += count;
    }
    // Moves count bytes on without reading them: within the buffer, or by a
    // seek. A gap that runs past the end of the file leaves the reader at the
    // end at once, as reading through it would; nothing when not open.
    void skip(std::uint64_t count);
    // True once a read has found the end of the file.
    bool atEnd() const { return atEnd_; }
    bool isOpen() const { return system_ != nullptr || inMemory_; }
    // Offset of the next byte.
    std::uint64_t position() const { return position_; }
    void close();

private:
    void startReading(const std::uint8_t* data, std::size_t filled);
    bool refill();
    void readByteAfterBuffer(std::uint8_t& target);

    System* system_ = nullptr;  // the system the file is open in; none for bytes in memory
    SystemHandle file_ = noHandle;
    std::array<std::uint8_t, 8192> buffer_{};
    const std::uint8_t* data_ = buffer_.data();  // the buffer, or the bytes in memory
    bool inMemory_ = false;
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t position_ = 0;
    bool atEnd_ = false;
};

class FileNumbers {
public:
    static constexpr int highestNumber = 254;

    // Opens its files in system, which outlives it.
    explicit FileNumbers(System& system);
    ~FileNumbers();

    // The lowest free number from 1 to 254; 0 when all are in use.
    int freeFileNumber() const;
    // Opens name as a ByteReader under number; does nothing when the number is
    // taken, and leaves it free when the file cannot be opened.
    void open(const std::string& name, int number);
    // Stores the next byte; on a free number the target keeps its value.
    void readByte(int number, std::uint8_t& target);
    // Closes whatever the number holds; nothing when it is free.
    void close(int number);

    // The reader open under number; nullptr when the number is free.
    ByteReader* reader(int number);
    // Whether number (1 to 254) holds no open file; false outside that range.
    bool isFree(int number) const;

private:
    static bool valid(int number) { return number >= 1 && number <= highestNumber; }
    System& system_;
    std::array<std::unique_ptr<ByteReader>, highestNumber + 1> slots_;
};

}  // namespace orvantix
