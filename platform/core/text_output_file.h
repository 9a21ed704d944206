#pragma once
// A text file written byte for byte with CR LF line ends and 14-column print zones.
// The bytes go to a temporary file beside the destination, which replaces the
// destination only when close finds everything written: a failed or interrupted
// write never leaves a truncated file and never destroys the previous one.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/system.h"
#include "platform/core/system_handle.h"
#include "platform/core/text_rules.h"

namespace orvantix {

enum class OutputFailure {
    none,
    notCreated,          // the file could not be made, for none of the reasons below
    nameTooLong,         // the name is longer than the file system allows
    directoryMissing,    // the directory the file goes in is not there (any more)
    readOnlyFileSystem,  // the file system is mounted read-only
    directoryProtected,  // the user may not make files in the directory
    writeProtected,      // an existing destination the user may not write
    linkRefused,         // the name is a link that neither the user nor the directory's owner made
    writeFailed,         // a write, the sync or the close failed
    diskFull,            // no space left on the device
    quotaExceeded,       // the user's disk quota is used up
    fileTooLarge,        // a file-size limit cut the file
    notReplaced,         // the finished file could not take the destination's place
    inUse,               // another program holds the destination open
    device,              // the destination is a device (such as /dev/null), not a file
    nameNotAllowed,      // the file system takes no file of that name (a character, an ending)
};

// A short phrase for the failure, such as "disk full"; "" for none.
std::string_view failureText(OutputFailure failure);

// A temporary file beside the destination that takes its place once complete;
// the backend makes, writes and places it. Where no temporary can be made
// beside it, the backend may rewrite an existing destination in place instead.
struct Replacement {
    SystemHandle file = noHandle;       // the temporary, open for writing (or the destination)
    SystemHandle directory = noHandle;  // the directory both stand in, held for the backend
    std::string destination;            // where the finished file goes
    std::string temporary;              // its name; empty when it has none or the destination is rewritten in place
    std::string held;                   // the whole text of a destination rewritten in place
    unsigned permissions = 0;           // the mode bits the finished file gets (POSIX)
    bool inPlace = false;
    bool unnamed = false;             // the temporary has no name until it takes its place
    bool destinationExisted = false;  // a file of the destination's name was there
    bool destinationDamaged = false;  // a failed rewrite in place left it part new
};

class TextOutputFile {
public:
    static constexpr int zoneWidth = 14;
    // Large enough that the largest table goes out in a few writes; the file
    // is a temporary until close, so how often it is written shows nowhere.
    static constexpr std::size_t bufferSize = 64 * 1024;

    TextOutputFile() = default;
    // A file still open here is abandoned: its temporary file is removed and the
    // destination stays as it was, since the writing never reached its close;
    // text in memory is emptied.
    ~TextOutputFile();
    TextOutputFile(const TextOutputFile&) = delete;
    TextOutputFile& operator=(const TextOutputFile&) = delete;

    // Starts writing name (relative to the current directory of system, which
    // outlives the writing) through a hidden temporary file beside it; column
    // 0. Fails and changes nothing when a file is already open here. Otherwise
    // a failure (failure() tells which) creates nothing, and the writes and the
    // close that follow do nothing.
    bool create(System& system, const std::string& name);
    // Starts writing into text, emptied first, instead of a file; column 0.
    // The caller keeps text alive until close, which leaves the whole output
    // there and cannot fail. Fails and changes nothing when a file is already
    // open here.
    bool createInMemory(std::string& text);
    void print(std::string_view text) {
        if (isOpen()) writeBytes(text.data(), text.size());
    }
    // n in decimal, taken modulo 2 to the power of widthBits (see maskToWidth).
    // The digits are formed straight into the buffer when it has room.
    void writeUnsigned(std::uint64_t n, int widthBits) {
        if (!isOpen()) return;
        n = maskToWidth(n, widthBits);
        if (buffered_ <= bufferSize - longestNumber && failure_ == OutputFailure::none) {
            char* const start = buffer_.get() + buffered_;
            buffered_ += static_cast<std::size_t>(putDecimal(start, n) - start);
            return;
        }
        writeUnsignedPastBuffer(n);
    }
    // Where `size` bytes can be formed straight into the buffer, to be counted
    // by commit; none when the buffer lacks the room or the writing has
    // stopped, and then print takes the bytes instead. Text formed this way
    // holds no line end, as column() finds those in the buffer anyway.
    char* reserve(std::size_t size) {
        if (!isOpen() || failure_ != OutputFailure::none || buffered_ > bufferSize - size)
            return nullptr;
        return buffer_.get() + buffered_;
    }
    // Counts the bytes formed from the last reserve up to end.
    void commit(const char* end) { buffered_ = static_cast<std::size_t>(end - buffer_.get()); }
    void newLine();
    // Blanks up to the start of the next 14-column zone (1 to 14 of them).
    void padToZone();
    // Writes out the rest and puts the file in place. True when every byte
    // reached the destination; otherwise the destination is untouched, no
    // temporary file is left and failure() says why. Does nothing and returns
    // false when not open.
    bool close();

    bool isOpen() const { return system_ != nullptr || memory_ != nullptr; }
    // Whether the last create found a file of that name, which a failure then
    // leaves as it was.
    bool destinationExisted() const { return destinationExisted_; }
    // Whether the last close failed after it had begun to overwrite that file
    // in place, so that it is no longer the old one.
    bool destinationDamaged() const { return destinationDamaged_; }
    // The first failure of the last create and its writes and close; none when
    // all went well so far.
    OutputFailure failure() const { return failure_; }
    // Bytes written since the last CR or LF. Found when asked, from the
    // bytes still buffered, so that writing never has to look for line ends.
    std::size_t column() const;

    // Writes the decimal digits of n at `at` (room for 20 is enough) and
    // returns where they end. The numbers of a data file are below 100000, so
    // those take a short way of digit pairs; larger ones the general one.
    static char* putDecimal(char* at, std::uint64_t n) {
        static constexpr char pairs[] =
            "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
            "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
            "8081828384858687888990919293949596979899";
        if (n >= 100000) return std::to_chars(at, at + longestNumber, n).ptr;
        auto v = static_cast<std::uint32_t>(n);
        const int digits = v < 10 ? 1 : v < 100 ? 2 : v < 1000 ? 3 : v < 10000 ? 4 : 5;
        char* end = at + digits;
        char* p = end;
        while (v >= 100) {
            const std::uint32_t pair = (v % 100) * 2;
            v /= 100;
            *--p = pairs[pair + 1];
            *--p = pairs[pair];
        }
        if (v >= 10) {
            *--p = pairs[v * 2 + 1];
            *--p = pairs[v * 2];
        } else {
            *--p = static_cast<char>('0' + v);
        }
        return end;
    }

private:
    static constexpr std::size_t longestNumber = 20;  // the digits of 2 to the 64th
    void writeBytes(const char* data, std::size_t size) {
        if (size <= bufferSize && buffered_ <= bufferSize - size &&
            failure_ == OutputFailure::none) {
            std::memcpy(buffer_.get() + buffered_, data, size);
            buffered_ += size;
            return;
        }
        writeBytesPastBuffer(data, size);
    }
    void writeBytesPastBuffer(const char* data, std::size_t size);
    void writeUnsignedPastBuffer(std::uint64_t n);
    void writeOut(const char* data, std::size_t size);
    void flushBuffer();
    void noteFailure(OutputFailure failure);
    void abandon();

    System* system_ = nullptr;  // the system the file is written in; none in memory
    Replacement replacement_;
    std::string* memory_ = nullptr;  // the text written into instead of a file
    // Left uninitialised, as it is always written before it is read. (Not
    // make_unique_for_overwrite: the web build's standard library lacks it.)
    std::unique_ptr<char[]> buffer_{new char[bufferSize]};
    std::size_t buffered_ = 0;
    std::size_t columnBeforeBuffer_ = 0;  // the column at the buffer's first byte
    OutputFailure failure_ = OutputFailure::none;
    bool destinationExisted_ = false;
    bool destinationDamaged_ = false;
};

}  // namespace orvantix
