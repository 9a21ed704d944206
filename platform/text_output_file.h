#pragma once
// A text file written byte for byte with CR LF line ends and 14-column print zones.
// The bytes go to a temporary file beside the destination, which replaces the
// destination only when close finds everything written: a failed or interrupted
// write never leaves a truncated file and never destroys the previous one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvantix {

enum class OutputFailure {
    none,
    notCreated,      // the directory refused the temporary file
    writeProtected,  // an existing destination the user has write-protected
    writeFailed,     // a write or the final flush failed
    diskFull,        // no space left on the device
    fileTooLarge,    // a file-size limit cut the file
    notReplaced,     // the finished file could not take the destination's place
};

// A short phrase for the failure, such as "disk full"; "" for none.
std::string_view failureText(OutputFailure failure);

class TextOutputFile {
public:
    static constexpr int zoneWidth = 14;

    TextOutputFile() = default;
    // A file still open here is abandoned: its temporary file is removed and the
    // destination stays as it was, since the writing never reached its close.
    ~TextOutputFile();
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;

    // Starts writing name (relative to the current directory) through a hidden
    // temporary file beside it; column 0. Fails and changes nothing when a file
    // is already open here. Otherwise a failure (failure() tells which) creates
    // nothing, and the writes and the close that follow do nothing.
    bool create(const std::string& name);
    void print(std::string_view text);
    // n in decimal, taken modulo 2 to the power of widthBits (8, 16 or 32).
    void writeUnsigned(std::uint64_t n, int widthBits);
    void newLine();
    // Blanks up to the start of the next 14-column zone (1 to 14 of them).
    void padToZone();
    // Writes out the rest and puts the file in place. True when every byte
    // reached the destination; otherwise the destination is untouched, no
    // temporary file is left and failure() says why. Does nothing and returns
    // false when not open.
    bool close();

    bool isOpen() const { return fd_ >= 0; }
    // The first failure of the last create and its writes and close; none when
    // all went well so far.
    OutputFailure failure() const { return failure_; }
    // Bytes written since the last CR or LF.
    std::size_t column() const { return column_; }

private:
    void writeBytes(const char* data, std::size_t size) {
        if (size <= buffer_.size() - buffered_ && failure_ == OutputFailure::none) {
            std::copy(data, data + size, buffer_.data() + buffered_);
            buffered_ += size;
            return;
        }
        writeBytesPastBuffer(data, size);
    }
    void writeBytesPastBuffer(const char* data, std::size_t size);
    void writeOut(const char* data, std::size_t size);
    void flushBuffer();
    void noteFailure(OutputFailure failure);
    void abandon();

    int fd_ = -1;
    std::string destination_;
    std::string temporary_;
    std::array<char, 8192> buffer_{};
    std::size_t buffered_ = 0;
    std::size_t column_ = 0;
    OutputFailure failure_ = OutputFailure::none;
};

}  // namespace orvantix
