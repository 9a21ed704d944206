#pragma once
// Bitmap files held under small numbers (1 to 254) and read one byte at a time.
// The data file is a TextOutputFile that its writer owns directly.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace orvantix {

// A regular file read strictly forward through an 8192-byte buffer.
class ByteReader {
public:
    ByteReader() = default;
    ~ByteReader();
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    // Opens name (relative to the current directory) for reading. Only regular
    // files open; FIFOs, devices and directories fail without blocking. Fails
    // and changes nothing when a file is already open here.
    bool open(const std::string& name);
    // Stores the next byte into target; 0 at or past the end (a read error counts
    // as the end); nothing when not open.
    void readByte(std::uint8_t& target) {
        if (next_ < filled_) {
            target = buffer_[next_++];
            ++position_;
            return;
        }
        readByteAfterBuffer(target);
    }
    // True once a read has found the end of the file.
    bool atEnd() const { return atEnd_; }
    bool isOpen() const { return fd_ >= 0; }
    // Offset of the next byte.
    std::uint64_t position() const { return position_; }
    void close();

private:
    bool refill();
    void readByteAfterBuffer(std::uint8_t& target);

    int fd_ = -1;
    std::array<std::uint8_t, 8192> buffer_{};
    std::size_t next_ = 0;
    std::size_t filled_ = 0;
    std::uint64_t position_ = 0;
    bool atEnd_ = false;
};

class FileNumbers {
public:
    static constexpr int highestNumber = 254;

    FileNumbers();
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
    std::array<std::unique_ptr<ByteReader>, highestNumber + 1> slots_;
};

}  // namespace orvantix
