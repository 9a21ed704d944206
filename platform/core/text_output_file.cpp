#include "platform/core/text_output_file.h"

#include <cstring>

#include "platform/core/text_rules.h"

namespace orvantix {

std::string_view failureText(OutputFailure failure) {
    switch (failure) {
        case OutputFailure::none:
            return "";
        case OutputFailure::notCreated:
            return "cannot create the file";
        case OutputFailure::nameTooLong:
            return "the name is too long for the file system";
        case OutputFailure::directoryMissing:
            return "the directory no longer exists";
        case OutputFailure::readOnlyFileSystem:
            return "the file system is read-only";
        case OutputFailure::directoryProtected:
            return "the directory is write-protected";
        case OutputFailure::writeProtected:
            return "the file is write-protected";
        case OutputFailure::linkRefused:
            return "the name is a link owned by another user";
        case OutputFailure::writeFailed:
            return "write error";
        case OutputFailure::diskFull:
            return "disk full";
        case OutputFailure::quotaExceeded:
            return "disk quota exceeded";
        case OutputFailure::fileTooLarge:
            return "file size limit reached";
        case OutputFailure::notReplaced:
            return "cannot replace the file";
        case OutputFailure::inUse:
            return "the file is in use by another program";
        case OutputFailure::device:
            return "the name is a device, not a file";
        case OutputFailure::nameNotAllowed:
            return "the name is not allowed by the file system";
    }
    return "";
}

TextOutputFile::~TextOutputFile() { abandon(); }

bool TextOutputFile::create(System& system, const std::string& name) {
    if (isOpen()) return false;
    failure_ = OutputFailure::none;
    columnBeforeBuffer_ = 0;
    buffered_ = 0;
    destinationDamaged_ = false;
    failure_ = system.beginReplacement(name, replacement_);
    destinationExisted_ = replacement_.destinationExisted;
    if (failure_ != OutputFailure::none) {
        replacement_ = Replacement{};
        return false;
    }
    system_ = &system;
    return true;
}

bool TextOutputFile::createInMemory(std::string& text) {
    if (isOpen()) return false;
    failure_ = OutputFailure::none;
    columnBeforeBuffer_ = 0;
    buffered_ = 0;
    text.clear();
    memory_ = &text;
    destinationExisted_ = false;
    destinationDamaged_ = false;
    return true;
}

namespace {

// The column after bytes that followed a point at column `before`: the bytes
// behind their last CR or LF, or all of them added when they hold neither.
std::size_t columnAfter(std::size_t before, const char* data, std::size_t size) {
    std::size_t afterLastEnd = size;
    while (afterLastEnd > 0 && data[afterLastEnd - 1] != '\r' && data[afterLastEnd - 1] != '\n')
        --afterLastEnd;
    return afterLastEnd == 0 ? before + size : size - afterLastEnd;
}

}  // namespace

std::size_t TextOutputFile::column() const {
    return columnAfter(columnBeforeBuffer_, buffer_.get(), buffered_);
}

void TextOutputFile::writeUnsignedPastBuffer(std::uint64_t n) {
    char digits[longestNumber];
    const char* end = putDecimal(digits, n);
    writeBytes(digits, static_cast<std::size_t>(end - digits));
}

void TextOutputFile::newLine() { print("\r\n"); }

void TextOutputFile::padToZone() {
    static constexpr char zoneOfBlanks[] = "              ";
    static_assert(sizeof zoneOfBlanks - 1 == zoneWidth);
    print(std::string_view(zoneOfBlanks, zoneWidth - column() % zoneWidth));
}

// Once a write has failed the file cannot be complete, so it is abandoned
// instead of put in place.
bool TextOutputFile::close() {
    if (!isOpen()) return false;
    flushBuffer();
    if (memory_ != nullptr) {
        memory_ = nullptr;
        return true;
    }
    if (failure_ == OutputFailure::none)
        noteFailure(system_->finishReplacement(replacement_));
    else
        system_->abandonReplacement(replacement_);
    destinationDamaged_ = replacement_.destinationDamaged;
    replacement_ = Replacement{};
    system_ = nullptr;
    return failure_ == OutputFailure::none;
}

// Once a write has failed the file cannot be complete, so later bytes are
// dropped; the column still follows them. The buffer has no room for size
// bytes: write it out first, and write what would not fit in it anyway directly.
void TextOutputFile::writeBytesPastBuffer(const char* data, std::size_t size) {
    if (failure_ == OutputFailure::none && size > bufferSize - buffered_) flushBuffer();
    if (failure_ != OutputFailure::none || size >= bufferSize) {
        columnBeforeBuffer_ = columnAfter(column(), data, size);
        buffered_ = 0;
        writeOut(data, size);
        return;
    }
    std::memcpy(buffer_.get() + buffered_, data, size);
    buffered_ += size;
}

// Writes everything; the first failure is noted and ends the writing.
void TextOutputFile::writeOut(const char* data, std::size_t size) {
    if (size == 0 || failure_ != OutputFailure::none) return;
    if (memory_ != nullptr)
        memory_->append(data, size);
    else
        noteFailure(system_->writeReplacement(replacement_, data, size));
}

void TextOutputFile::flushBuffer() {
    const std::size_t size = buffered_;
    columnBeforeBuffer_ = column();
    buffered_ = 0;
    writeOut(buffer_.get(), size);
}

void TextOutputFile::noteFailure(OutputFailure failure) {
    if (failure_ == OutputFailure::none) failure_ = failure;
}

// Text in memory is emptied, as an abandoned file never takes the destination's place.
void TextOutputFile::abandon() {
    if (!isOpen()) return;
    if (memory_ != nullptr) {
        memory_->clear();
        memory_ = nullptr;
        return;
    }
    system_->abandonReplacement(replacement_);
    replacement_ = Replacement{};
    system_ = nullptr;
}

}  // namespace orvantix
