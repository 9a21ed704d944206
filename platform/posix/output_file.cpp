// The replacing output file on POSIX systems: a temporary beside the
// destination, for its owner's eyes alone, given its final mode once
// complete, synced, then put in the destination's place. Where the file
// system has them it is a file without a name (O_TMPFILE), which a killed
// writer cannot leave behind; elsewhere a hidden name, created exclusively,
// and then the folder is read once per process for such names left stale.
// Everything after the destination has been looked up goes through a handle on
// its directory, so neither the depth of the directory nor a change of the
// current directory can make the temporary unreachable.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/temporary_names.h"
#include "platform/posix/read_only.h"
#include "platform/posix/signal_cleanup.h"
#include "platform/posix/system_functions.h"

namespace orvantix {

namespace {

constexpr int temporaryAttempts = 100;
constexpr int linkHopLimit = 40;  // as many links as the system itself follows in a row

// ---- What an error means -----------------------------------------------------------

// The failures that an errno names whatever the call; fallback for the rest.
OutputFailure failureOf(int error, OutputFailure fallback) {
    switch (error) {
        case ENOSPC:
            return OutputFailure::diskFull;
        case EDQUOT:
            return OutputFailure::quotaExceeded;
        case EFBIG:
            return OutputFailure::fileTooLarge;
        case EROFS:
            return OutputFailure::readOnlyFileSystem;
        default:
            return fallback;
    }
}

OutputFailure failureOfWrite(int error) { return failureOf(error, OutputFailure::writeFailed); }

// Why a new file could not be made in the directory.
OutputFailure failureOfCreate(int error) {
    switch (error) {
        case ENAMETOOLONG:
            return OutputFailure::nameTooLong;
        case ENOENT:
        case ENOTDIR:
            return OutputFailure::directoryMissing;
        case EACCES:
        case EPERM:
            return OutputFailure::directoryProtected;
        default:
            return failureOf(error, OutputFailure::notCreated);
    }
}

// Why the user may not write an existing file; none when they may.
OutputFailure writeRefusal(const std::string& path, mode_t mode) {
    if (!userMayNotWrite(AT_FDCWD, path.c_str(), mode)) return OutputFailure::none;
    return errno == EROFS && (mode & 0222) != 0 ? OutputFailure::readOnlyFileSystem
                                                : OutputFailure::writeProtected;
}

// ---- Where the table goes ----------------------------------------------------------

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string entryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A link that the user did not make is followed only when what it names
// belongs to the link's owner, so that a link planted in a shared directory
// (or in one its planter owns) can never make the user write where the
// planter could not have written. What it names is looked at without
// following it further: a link there is checked at the next hop by its own
// owner.
bool linkMayBeFollowed(const struct stat& linkStat, const std::string& target) {
    if (linkStat.st_uid == ::geteuid()) return true;
    struct stat named {};
    return ::lstat(target.c_str(), &named) == 0 && named.st_uid == linkStat.st_uid;
}

// Where the link at path leads: its target, taken from the link's own
// directory when it is relative; none when it cannot be read.
std::optional<std::string> linkTarget(const std::string& path, const struct stat& linkStat) {
    std::string target(static_cast<std::size_t>(linkStat.st_size > 0 ? linkStat.st_size : 255) + 1,
                       '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    const std::string directory = directoryOf(path);
    if (target.front() == '/' || directory == ".") return target;
    return directory + "/" + target;
}

// What create learns about the destination before it makes anything.
struct DestinationCheck {
    std::string path;  // where the finished file goes: the name, or the end of its links
    bool exists = false;
    mode_t permissions = 0;
    OutputFailure failure = OutputFailure::none;
};

// An existing destination must be a regular file the user may write. Links
// are followed one by one, each only under the ownership rule, so the
// finished file replaces the file the last one names.
DestinationCheck checkDestination(const std::string& name) {
    DestinationCheck check;
    check.path = name;
    struct stat st {};
    for (int hops = 0;; ++hops) {
        if (::lstat(check.path.c_str(), &st) != 0) {
            if (hops > 0) {
                check.exists = true;
                check.failure = OutputFailure::notReplaced;  // a link to nothing
            } else if (errno != ENOENT) {
                check.failure = failureOfCreate(errno);
            }
            return check;
        }
        check.exists = true;
        if (!S_ISLNK(st.st_mode)) break;
        if (hops == linkHopLimit) {
            check.failure = OutputFailure::notReplaced;
            return check;
        }
        const std::optional<std::string> target = linkTarget(check.path, st);
        if (!target) {
            check.failure = OutputFailure::notReplaced;
            return check;
        }
        if (!linkMayBeFollowed(st, *target)) {
            check.failure = OutputFailure::linkRefused;
            return check;
        }
        check.path = *target;
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        check.failure = OutputFailure::device;
    else if (!S_ISREG(st.st_mode))
        check.failure = OutputFailure::notReplaced;
    else
        check.failure = writeRefusal(check.path, st.st_mode);
    check.permissions = st.st_mode & 0777;
    return check;
}

// The bits a file made with 0666 gets under the process's umask, which can
// only be read by setting it; the program has one thread, so nothing can make
// a file in between.
mode_t newFilePermissions() {
    const mode_t mask = ::umask(077);
    ::umask(mask);
    return 0666 & ~mask;
}

int openDirectory(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 || errno != EACCES) return fd;
#ifdef O_PATH
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
#else
    return fd;
#endif
}

// ---- Temporaries -------------------------------------------------------------------

// What stays the same in every temporary name of one destination: the
// writer's process number, as a number and as text, and ".<entry>." with the
// entry shortened so that the whole name, number and letters included, fits
// in a directory entry.
struct TemporaryStem {
    pid_t pid = 0;
    std::string pidText;
    std::string prefix;
};

TemporaryStem temporaryStem(const std::string& entry) {
    TemporaryStem stem;
    stem.pid = ::getpid();
    stem.pidText = std::to_string(stem.pid);
    // Appended to the empty string: GCC 12 takes an assignment of "." here for
    // an overlapping copy (GCC bug 105329).
    stem.prefix += '.';
    stem.prefix.append(entry, 0, temporaryEntryRoom(stem.pidText.size()));
    stem.prefix += '.';
    return stem;
}

// ".<entry>.<pid>.XXXXXX": the process that writes it is part of the name, so
// a later run can tell a temporary whose writer no longer runs. O_EXCL keeps
// guesses from colliding.
std::string temporaryName(const TemporaryStem& stem, int attempt) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::uint64_t seed =
        static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 20) ^
        (static_cast<std::uint64_t>(stem.pid) << 40) ^ static_cast<std::uint64_t>(attempt);
    return stem.prefix + stem.pidText + "." + temporaryLetters(seed);
}

bool isTemporaryLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// The writer's process number in the temporary name of entry; 0 when name is
// no such temporary.
pid_t writerOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + 1 + temporaryLetterCount ||
        name.compare(0, prefix.size(), prefix))
        return 0;
    const std::size_t lettersAt = name.size() - temporaryLetterCount;
    if (name[lettersAt - 1] != '.') return 0;
    for (std::size_t i = lettersAt; i < name.size(); ++i)
        if (!isTemporaryLetter(name[i])) return 0;
    long long pid = 0;
    for (std::size_t i = prefix.size(); i + 1 < lettersAt; ++i) {
        if (name[i] < '0' || name[i] > '9' || pid > 1'000'000'000) return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return static_cast<pid_t>(pid);
}

// Whether name has the form of some table's temporary, ".<entry>.<digits>.XXXXXX".
bool looksLikeTemporary(const std::string& name) {
    if (name.size() < 4 + temporaryLetterCount || name.front() != '.') return false;
    const std::size_t lettersAt = name.size() - temporaryLetterCount;
    if (name[lettersAt - 1] != '.') return false;
    for (std::size_t i = lettersAt; i < name.size(); ++i)
        if (!isTemporaryLetter(name[i])) return false;
    const std::size_t dot = name.rfind('.', lettersAt - 2);
    return dot != std::string::npos && dot > 0 && dot + 1 < lettersAt - 1;
}

// The names in the directory open as directoryFd that have the form of a
// temporary, as the directory held them when readings first met it. Reading
// the whole directory for every table made a batch quadratic in its
// pictures; a temporary goes stale only when its writer is killed outright,
// which one reading per directory and run finds as well as one per table.
const std::vector<std::string>& temporaryLookalikes(int directoryFd, TemporaryReadings& readings) {
    static const std::vector<std::string> none;
    struct stat st {};
    if (::fstat(directoryFd, &st) != 0) return none;
    const auto [reading, isNew] = readings.byFolder.try_emplace({st.st_dev, st.st_ino});
    if (!isNew) return reading->second;
    const int listFd = ::openat(directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return reading->second;
    DIR* dir = ::fdopendir(listFd);
    if (dir == nullptr) {
        ::close(listFd);
        return reading->second;
    }
    while (const dirent* found = ::readdir(dir)) {
        std::string name = found->d_name;
        if (looksLikeTemporary(name)) reading->second.push_back(std::move(name));
    }
    ::closedir(dir);
    return reading->second;
}

// Temporaries of this table that a process left behind when it was killed
// outright (SIGKILL, a crash, a power cut), which no handler could remove:
// those of the user whose writer no longer runs. Another user's, or one
// whose writer still runs, stays.
void removeStaleTemporaries(int directoryFd, const TemporaryStem& stem,
                            TemporaryReadings& readings) {
    for (const std::string& name : temporaryLookalikes(directoryFd, readings)) {
        const pid_t writer = writerOf(name, stem.prefix);
        if (writer <= 0 || writer == stem.pid) continue;
        if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
        struct stat st {};
        if (::fstatat(directoryFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
        ::unlinkat(directoryFd, name.c_str(), 0);
    }
}

void closeDirectoryHandle(Replacement& replacement) {
    if (replacement.directory != noHandle) ::close(static_cast<int>(replacement.directory));
    replacement.directory = noHandle;
}

// ---- Unnamed temporaries -----------------------------------------------------------

// A file in the directory that has no name (O_TMPFILE), readable by its owner
// alone: one that a killed writer leaves vanishes with it, so none goes
// stale. -1 where the system or the file system has no such files, or where
// they cannot be named later (no /proc), and then a named temporary is made.
int createUnnamedFile(int directoryFd) {
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0) return -1;
    return ::openat(directoryFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC | O_NOCTTY, 0600);
#else
    static_cast<void>(directoryFd);
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives the complete unnamed file its place: straight under the
// destination's name where none stood, otherwise under a temporary name that
// a rename then puts over the destination (a link cannot replace a name).
OutputFailure placeUnnamedFile(int fd, int directoryFd, Replacement& replacement) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (!replacement.destinationExisted) {
        if (::linkat(AT_FDCWD, self.c_str(), directoryFd, replacement.destination.c_str(),
                     AT_SYMLINK_FOLLOW) == 0)
            return OutputFailure::none;
        if (errno != EEXIST) return failureOf(errno, OutputFailure::notReplaced);
    }
    const TemporaryStem stem = temporaryStem(replacement.destination);
    bool named = false;
    for (int attempt = 0; attempt < temporaryAttempts && !named; ++attempt) {
        replacement.temporary = temporaryName(stem, attempt);
        named = nameTemporaryFile(fd, directoryFd, replacement.temporary);
        if (!named && errno != EEXIST) break;
    }
    if (!named) {
        const OutputFailure failure = failureOf(errno, OutputFailure::notReplaced);
        replacement.temporary.clear();
        return failure;
    }
    OutputFailure failure = OutputFailure::none;
    if (::renameat(directoryFd, replacement.temporary.c_str(), directoryFd,
                   replacement.destination.c_str()) != 0) {
        failure = failureOf(errno, OutputFailure::notReplaced);
        ::unlinkat(directoryFd, replacement.temporary.c_str(), 0);
    }
    releaseTemporaryFile();
    return failure;
}

// What closing fd would report (a network volume may say only there that the
// disk is full), found by closing a copy, as the file must stay open until
// it has a name.
OutputFailure closingFailure(int fd) {
    const int copy = ::dup(fd);
    if (copy < 0) return OutputFailure::none;
    if (::close(copy) != 0 && errno != EINTR) return failureOfWrite(errno);
    return OutputFailure::none;
}

// The end of an unnamed temporary: synced and its close checked, then put in
// place, then closed.
OutputFailure finishUnnamed(Replacement& replacement) {
    const int fd = static_cast<int>(replacement.file);
    const int directoryFd = static_cast<int>(replacement.directory);
    (void)::fchmod(fd, static_cast<mode_t>(replacement.permissions));
    OutputFailure failure = OutputFailure::none;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) failure = failureOfWrite(errno);
    if (failure == OutputFailure::none) failure = closingFailure(fd);
    if (failure == OutputFailure::none) failure = placeUnnamedFile(fd, directoryFd, replacement);
    ::close(fd);
    replacement.file = noHandle;
    closeDirectoryHandle(replacement);
    return failure;
}

// ---- Rewriting in place ----------------------------------------------------------

// Where no temporary can be made (a directory the user may not write) but the
// table itself may be written, the table is rewritten in place: its text is
// held whole, and the close reserves the room first, so that a full disk is
// found before the old table is touched. What is still at risk there, and
// only there, is a crash or power cut during the last writes, which leaves a
// table part new and part old; no better is possible without a second file.
bool beginInPlace(Replacement& replacement, const std::string& entry) {
    const int fd = ::openat(static_cast<int>(replacement.directory), entry.c_str(),
                            O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    replacement.file = fd;
    replacement.inPlace = true;
    replacement.held.clear();
    return true;
}

// Reserves size bytes for fd without changing what it holds; a reservation
// that grew the file and failed is cut back to the old size.
OutputFailure reserveRoom(int fd, std::size_t size) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return OutputFailure::writeFailed;
    const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(size));
    if (error == 0 || error == EINVAL || error == EOPNOTSUPP) return OutputFailure::none;
    struct stat after {};
    if (::fstat(fd, &after) == 0 && after.st_size != st.st_size) {
        // Cutting back is a courtesy: the reservation's own failure is what counts.
        const int cutBack = ::ftruncate(fd, st.st_size);
        static_cast<void>(cutBack);
    }
    return failureOfWrite(error);
}

// Signals are held back while the table is overwritten, so that no ending
// signal can leave it half written; only a crash can.
OutputFailure finishInPlace(Replacement& replacement) {
    const int fd = static_cast<int>(replacement.file);
    const std::string& text = replacement.held;
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    OutputFailure failure = reserveRoom(fd, text.size());
    if (failure == OutputFailure::none) {
        sigset_t all;
        sigset_t previous;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &previous);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n =
                ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                failure = n < 0 ? failureOfWrite(errno) : OutputFailure::writeFailed;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (failure == OutputFailure::none && ::ftruncate(fd, static_cast<off_t>(text.size())) != 0)
            failure = failureOfWrite(errno);
        if (failure == OutputFailure::none && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
            failure = failureOfWrite(errno);
        replacement.destinationDamaged = failure != OutputFailure::none && done > 0;
        // Nothing written: the room reserved past the old end goes again, so
        // that the file is the old one, as the message will say.
        if (failure != OutputFailure::none && done == 0 && sized) {
            const int cutBack = ::ftruncate(fd, before.st_size);
            static_cast<void>(cutBack);
        }
        sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    if (::close(fd) != 0 && errno != EINTR && failure == OutputFailure::none) {
        failure = failureOfWrite(errno);
        replacement.destinationDamaged = true;
    }
    replacement.file = noHandle;
    replacement.held.clear();
    closeDirectoryHandle(replacement);
    return failure;
}

}  // namespace

OutputFailure beginReplacement(const std::string& name, Replacement& replacement,
                               TemporaryReadings& readings) {
    replacement = Replacement{};
    if (name.empty() || name.back() == '/') return OutputFailure::notCreated;
    const DestinationCheck check = checkDestination(name);
    replacement.destinationExisted = check.exists;
    if (check.failure != OutputFailure::none) return check.failure;
    const int directoryFd = openDirectory(directoryOf(check.path));
    if (directoryFd < 0) return failureOfCreate(errno);
    replacement.directory = directoryFd;
    replacement.destination = entryOf(check.path);
    replacement.permissions = check.exists ? check.permissions : newFilePermissions();
    const int unnamed = createUnnamedFile(directoryFd);
    if (unnamed >= 0) {
        replacement.file = unnamed;
        replacement.unnamed = true;
        return OutputFailure::none;
    }
    const TemporaryStem stem = temporaryStem(replacement.destination);
    removeStaleTemporaries(directoryFd, stem, readings);
    int fd = -1;
    for (int attempt = 0; attempt < temporaryAttempts && fd < 0; ++attempt) {
        replacement.temporary = temporaryName(stem, attempt);
        fd = createTemporaryFile(directoryFd, replacement.temporary);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        const int error = errno;
        replacement.temporary.clear();
        if (check.exists && (error == EACCES || error == EPERM) &&
            beginInPlace(replacement, replacement.destination))
            return OutputFailure::none;
        closeDirectoryHandle(replacement);
        const bool existed = replacement.destinationExisted;
        replacement = Replacement{};
        replacement.destinationExisted = existed;
        return failureOfCreate(error);
    }
    replacement.file = fd;
    return OutputFailure::none;
}

// Goes on after short writes and interrupted calls; the first error ends the writing.
OutputFailure writeReplacement(Replacement& replacement, const char* data, std::size_t size) {
    if (replacement.inPlace) {
        replacement.held.append(data, size);
        return OutputFailure::none;
    }
    const int fd = static_cast<int>(replacement.file);
    while (size > 0) {
        const ssize_t done = ::write(fd, data, size);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) return done < 0 ? failureOfWrite(errno) : OutputFailure::writeFailed;
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return OutputFailure::none;
}

// The data is synced before the rename, so a crash soon after the conversion
// cannot leave an empty file in place of the old one, and errors that only the
// disk reports (a full quota on a network volume) still count as failures.
OutputFailure finishReplacement(Replacement& replacement) {
    if (replacement.inPlace) return finishInPlace(replacement);
    if (replacement.unnamed) return finishUnnamed(replacement);
    const int fd = static_cast<int>(replacement.file);
    const int directoryFd = static_cast<int>(replacement.directory);
    // Should the bits not take, the file stays its owner's alone: no data is at stake.
    (void)::fchmod(fd, static_cast<mode_t>(replacement.permissions));
    OutputFailure failure = OutputFailure::none;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) failure = failureOfWrite(errno);
    if (::close(fd) != 0 && errno != EINTR && failure == OutputFailure::none)
        failure = failureOfWrite(errno);
    replacement.file = noHandle;
    if (failure == OutputFailure::none &&
        ::renameat(directoryFd, replacement.temporary.c_str(), directoryFd,
                   replacement.destination.c_str()) != 0)
        failure = failureOf(errno, OutputFailure::notReplaced);
    if (failure != OutputFailure::none) ::unlinkat(directoryFd, replacement.temporary.c_str(), 0);
    releaseTemporaryFile();
    closeDirectoryHandle(replacement);
    return failure;
}

void abandonReplacement(Replacement& replacement) {
    if (replacement.file == noHandle) return;
    ::close(static_cast<int>(replacement.file));
    replacement.file = noHandle;
    if (!replacement.inPlace && !replacement.unnamed) {
        ::unlinkat(static_cast<int>(replacement.directory), replacement.temporary.c_str(), 0);
        releaseTemporaryFile();
    }
    replacement.held.clear();
    closeDirectoryHandle(replacement);
}

}  // namespace orvantix
