#include "platform/text_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/directory_lister.h"
#include "platform/signal_cleanup.h"

namespace orvantix {

namespace {

constexpr std::size_t longestEntryName = 255;
constexpr std::size_t temporaryDecoration = 8;  // the leading "." and ".XXXXXX"
constexpr int temporaryAttempts = 100;

OutputFailure failureOfWrite(int error) {
    if (error == ENOSPC || error == EDQUOT) return OutputFailure::diskFull;
    if (error == EFBIG) return OutputFailure::fileTooLarge;
    return OutputFailure::writeFailed;
}

// What create learns about the destination before it makes anything.
struct DestinationCheck {
    std::string path;  // where the finished file goes: the name, or a link's target
    bool exists = false;
    mode_t permissions = 0;
    OutputFailure failure = OutputFailure::none;
};

bool userMayNotWrite(const std::string& path, mode_t mode) {
    if ((mode & 0222) == 0) return true;  // also for root, who ignores permissions
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

// An existing destination must be a regular file the user may write; a link to
// one is followed, so the finished file replaces the file the link names.
DestinationCheck checkDestination(const std::string& name) {
    DestinationCheck check;
    check.path = name;
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno != ENOENT) check.failure = OutputFailure::notCreated;
        return check;
    }
    check.exists = true;
    if (S_ISLNK(st.st_mode)) {
        const std::unique_ptr<char, decltype(&std::free)> target(::realpath(name.c_str(), nullptr),
                                                                 &std::free);
        if (!target || ::stat(target.get(), &st) != 0) {
            check.failure = OutputFailure::notReplaced;
            return check;
        }
        check.path = target.get();
    }
    if (!S_ISREG(st.st_mode))
        check.failure = OutputFailure::notReplaced;
    else if (userMayNotWrite(check.path, st.st_mode))
        check.failure = OutputFailure::writeProtected;
    check.permissions = st.st_mode & 0777;
    return check;
}

std::uint64_t mixBits(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// ".<name>.XXXXXX" beside path, the name shortened when the whole would be
// longer than a directory entry may be. O_EXCL keeps guesses from colliding.
std::string temporaryName(const std::string& path, int attempt) {
    const std::size_t slash = path.rfind('/');
    const std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    std::string name = path.substr(0, baseStart) + ".";
    name += path.substr(baseStart, longestEntryName - temporaryDecoration) + ".";
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t bits = mixBits(
        static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
        (static_cast<std::uint64_t>(::getpid()) << 40) ^ static_cast<std::uint64_t>(attempt));
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 6; ++i, bits /= 62) name += letters[bits % 62];
    return name;
}

// The absolute form of path, for the signal handler, which may run while the
// current directory is another one; the path as it is when that cannot be had.
std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    const std::string here = currentDirectory();
    if (here.empty()) return path;
    return here.back() == '/' ? here + path : here + "/" + path;
}

}  // namespace

std::string_view failureText(OutputFailure failure) {
    switch (failure) {
        case OutputFailure::none:
            return "";
        case OutputFailure::notCreated:
            return "cannot create the file";
        case OutputFailure::writeProtected:
            return "the file is write-protected";
        case OutputFailure::writeFailed:
            return "write error";
        case OutputFailure::diskFull:
            return "disk full";
        case OutputFailure::fileTooLarge:
            return "file size limit reached";
        case OutputFailure::notReplaced:
            return "cannot replace the file";
    }
    return "";
}

TextOutputFile::~TextOutputFile() { abandon(); }

bool TextOutputFile::create(const std::string& name) {
    if (isOpen()) return false;
    failure_ = OutputFailure::none;
    column_ = 0;
    buffered_ = 0;
    if (name.empty() || name.back() == '/') {
        failure_ = OutputFailure::notCreated;
        return false;
    }
    const DestinationCheck check = checkDestination(name);
    if (check.failure != OutputFailure::none) {
        failure_ = check.failure;
        return false;
    }
    for (int attempt = 0; attempt < temporaryAttempts && fd_ < 0; ++attempt) {
        temporary_ = temporaryName(check.path, attempt);
        fd_ = createTemporaryFile(temporary_, absolutePath(temporary_));
        if (fd_ < 0 && errno != EEXIST) break;
    }
    if (fd_ < 0) {
        failure_ = (errno == ENOSPC || errno == EDQUOT) ? OutputFailure::diskFull
                                                        : OutputFailure::notCreated;
        temporary_.clear();
        return false;
    }
    // Should the bits not take, the file keeps those of a new file: no data is at stake.
    if (check.exists) (void)::fchmod(fd_, check.permissions);
    destination_ = check.path;
    return true;
}

// The column counts the bytes behind the last CR or LF; the texts are short, so
// a plain backward scan is the cheapest way to find it.
void TextOutputFile::print(std::string_view text) {
    if (!isOpen()) return;
    writeBytes(text.data(), text.size());
    std::size_t afterLastEnd = text.size();
    while (afterLastEnd > 0 && text[afterLastEnd - 1] != '\r' && text[afterLastEnd - 1] != '\n')
        --afterLastEnd;
    column_ = afterLastEnd == 0 ? column_ + text.size() : text.size() - afterLastEnd;
}

// Digits are formed in place: the data file writes thousands of numbers.
void TextOutputFile::writeUnsigned(std::uint64_t n, int widthBits) {
    if (!isOpen()) return;
    if (widthBits <= 0)
        n = 0;
    else if (widthBits < 64)
        n &= (std::uint64_t{1} << widthBits) - 1;
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    writeBytes(digits + first, sizeof digits - first);
    column_ += sizeof digits - first;
}

void TextOutputFile::newLine() { print("\r\n"); }

void TextOutputFile::padToZone() {
    static constexpr char zoneOfBlanks[] = "              ";
    static_assert(sizeof zoneOfBlanks - 1 == zoneWidth);
    print(std::string_view(zoneOfBlanks, zoneWidth - column_ % zoneWidth));
}

// The data is synced before the rename, so a crash soon after the conversion
// cannot leave an empty file in place of the old one, and errors that only the
// disk reports (a full quota on a network volume) still count as failures.
bool TextOutputFile::close() {
    if (!isOpen()) return false;
    flushBuffer();
    if (failure_ == OutputFailure::none && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        noteFailure(failureOfWrite(errno));
    if (::close(fd_) != 0 && errno != EINTR) noteFailure(failureOfWrite(errno));
    fd_ = -1;
    if (failure_ == OutputFailure::none && ::rename(temporary_.c_str(), destination_.c_str()) != 0)
        noteFailure(OutputFailure::notReplaced);
    if (failure_ != OutputFailure::none) ::unlink(temporary_.c_str());
    releaseTemporaryFile();
    temporary_.clear();
    destination_.clear();
    return failure_ == OutputFailure::none;
}

// Once a write has failed the file cannot be complete, so later bytes are dropped.
// The buffer has no room for size bytes: write it out first, and write what
// would not fit in it anyway directly.
void TextOutputFile::writeBytesPastBuffer(const char* data, std::size_t size) {
    if (failure_ != OutputFailure::none) return;
    if (size > buffer_.size() - buffered_) flushBuffer();
    if (size >= buffer_.size()) {
        writeOut(data, size);
        return;
    }
    std::memcpy(buffer_.data() + buffered_, data, size);
    buffered_ += size;
}

// Writes everything, going on after short writes and interrupted calls; the
// first error is noted and ends the writing.
void TextOutputFile::writeOut(const char* data, std::size_t size) {
    while (size > 0 && failure_ == OutputFailure::none) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            noteFailure(done < 0 ? failureOfWrite(errno) : OutputFailure::writeFailed);
            return;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
}

void TextOutputFile::flushBuffer() {
    const std::size_t size = buffered_;
    buffered_ = 0;
    writeOut(buffer_.data(), size);
}

void TextOutputFile::noteFailure(OutputFailure failure) {
    if (failure_ == OutputFailure::none) failure_ = failure;
}

void TextOutputFile::abandon() {
    if (!isOpen()) return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(temporary_.c_str());
    releaseTemporaryFile();
    temporary_.clear();
    destination_.clear();
}

}  // namespace orvantix
