// A preloaded library that makes file operations fail or come up short on
// demand, for tests of how the program copes with what disks and file systems
// do: full disks, quotas, read-only mounts, failing syncs and closes, short
// writes. Only files whose path holds ORVANTIX_FAULT_PATH are touched; the
// terminal and every other file work as ever. Each fault is one variable,
// read at every call, so a test can change them between steps:
//
//   ORVANTIX_FAULT_OPEN=ERRNO       creating such a file fails
//   ORVANTIX_FAULT_UNNAMED=ERRNO    creating an unnamed file (O_TMPFILE) fails
//   ORVANTIX_FAULT_WRITE=ERRNO[@N]  a write (or pwrite) fails once N bytes (default 0) are in
//   ORVANTIX_FAULT_SHORT=N          every write takes at most N bytes
//   ORVANTIX_FAULT_FSYNC=ERRNO      fsync and fdatasync fail
//   ORVANTIX_FAULT_CLOSE=ERRNO      close closes, then reports the error
//   ORVANTIX_FAULT_REPLACE=ERRNO    a rename from or to such a path fails, links
//                                   made as ever
//   ORVANTIX_FAULT_RENAME=ERRNO     a rename from or to such a path, or a link
//                                   that names such a path, fails
//   ORVANTIX_FAULT_FALLOCATE=ERRNO  reserving space fails
//   ORVANTIX_FAULT_LOG=FILE         every call on such files is noted there
//
// ERRNO is a name such as ENOSPC. Unknown names count as EIO. An unnamed file
// counts as such a file while ORVANTIX_FAULT_PATH is set: the program makes
// them only for its tables, under whose names they end.

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int trackedLimit = 4096;
bool tracked[trackedLimit];
unsigned long long writtenTo[trackedLimit];

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

const char* setting(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

bool pathMatches(const char* path) {
    const char* pattern = setting("ORVANTIX_FAULT_PATH");
    return pattern != nullptr && path != nullptr && std::strstr(path, pattern) != nullptr;
}

bool isUnnamed(int flags) {
#ifdef O_TMPFILE
    return (flags & O_TMPFILE) == O_TMPFILE;
#else
    static_cast<void>(flags);
    return false;
#endif
}

// Whether an open of path with flags makes or opens such a file.
bool openMatches(const char* path, int flags) {
    return pathMatches(path) || (isUnnamed(flags) && setting("ORVANTIX_FAULT_PATH") != nullptr);
}

bool isTracked(int fd) { return fd >= 0 && fd < trackedLimit && tracked[fd]; }

int errnoNamed(const char* text) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"ENOSPC", ENOSPC},
                 {"EDQUOT", EDQUOT},
                 {"EIO", EIO},
                 {"EROFS", EROFS},
                 {"EACCES", EACCES},
                 {"EPERM", EPERM},
                 {"EXDEV", EXDEV},
                 {"ENAMETOOLONG", ENAMETOOLONG},
                 {"EFBIG", EFBIG},
                 {"ENOENT", ENOENT},
                 {"EOPNOTSUPP", EOPNOTSUPP},
                 {"EBUSY", EBUSY}};
    for (const auto& n : names) {
        const std::size_t length = std::strlen(n.name);
        if (std::strncmp(text, n.name, length) == 0 &&
            (text[length] == '\0' || text[length] == '@'))
            return n.value;
    }
    return EIO;
}

// The errno a fault variable asks for; 0 when it is not set.
int faultErrno(const char* variable) {
    const char* value = setting(variable);
    return value == nullptr ? 0 : errnoNamed(value);
}

void note(const char* format, ...) {
    const char* log = setting("ORVANTIX_FAULT_LOG");
    if (log == nullptr) return;
    const int saved = errno;
    char line[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    static auto realOpen = next<int (*)(const char*, int, ...)>("open");
    static auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto realClose = next<int (*)(int)>("close");
    const int fd = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (length > 0)
            (void)realWrite(fd, line,
                            static_cast<std::size_t>(length) < sizeof line
                                ? static_cast<std::size_t>(length)
                                : sizeof line - 1);
        realClose(fd);
    }
    errno = saved;
}

int afterOpen(int fd, const char* path, int flags) {
    if (fd >= 0 && fd < trackedLimit) {
        tracked[fd] = openMatches(path, flags);
        writtenTo[fd] = 0;
        // A file made is noted with the permissions it was made with.
        struct stat st {};
        const bool made = isUnnamed(flags) || (flags & O_CREAT) != 0;
        if (tracked[fd] && made && ::fstat(fd, &st) == 0)
            note("open %s%s %04o\n", path, isUnnamed(flags) ? " unnamed" : " create",
                 static_cast<unsigned>(st.st_mode & 07777));
        else if (tracked[fd])
            note("open %s\n", path);
    }
    return fd;
}

// Creating a matching file fails when asked to, before anything is made.
bool refuseOpen(const char* path, int flags) {
    if (isUnnamed(flags)) {
        if (const int error = faultErrno("ORVANTIX_FAULT_UNNAMED")) {
            note("open %s unnamed refused\n", path);
            errno = error;
            return true;
        }
    } else if ((flags & O_CREAT) == 0) {
        return false;
    }
    if (!openMatches(path, flags)) return false;
    const int error = faultErrno("ORVANTIX_FAULT_OPEN");
    if (error == 0) return false;
    note("open %s refused\n", path);
    errno = error;
    return true;
}

mode_t modeOf(int flags, va_list args) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refuseOpen(path, flags)) return -1;
    static auto real = next<int (*)(const char*, int, ...)>("open");
    return afterOpen(real(path, flags, mode), path, flags);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refuseOpen(path, flags)) return -1;
    static auto real = next<int (*)(const char*, int, ...)>("open64");
    return afterOpen(real(path, flags, mode), path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refuseOpen(path, flags)) return -1;
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return afterOpen(real(dirfd, path, flags, mode), path, flags);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    if (refuseOpen(path, flags)) return -1;
    static auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return afterOpen(real(dirfd, path, flags, mode), path, flags);
}

namespace {

// The size a write to a tracked fd may have under the write faults; -1 with
// errno set when it must fail.
ssize_t allowedWrite(int fd, size_t size) {
    if (const char* value = setting("ORVANTIX_FAULT_WRITE")) {
        const char* at = std::strchr(value, '@');
        const unsigned long long allowed = at != nullptr ? std::strtoull(at + 1, nullptr, 10) : 0;
        if (writtenTo[fd] >= allowed) {
            note("write %d failed\n", fd);
            errno = errnoNamed(value);
            return -1;
        }
        if (size > allowed - writtenTo[fd]) size = static_cast<size_t>(allowed - writtenTo[fd]);
    }
    if (const char* shortest = setting("ORVANTIX_FAULT_SHORT")) {
        const size_t most = std::strtoul(shortest, nullptr, 10);
        if (most > 0 && size > most) size = most;
    }
    return static_cast<ssize_t>(size);
}

}  // namespace

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (!isTracked(fd)) return real(fd, data, size);
    const ssize_t allowed = allowedWrite(fd, size);
    if (allowed < 0) return -1;
    const ssize_t done = real(fd, data, static_cast<size_t>(allowed));
    if (done > 0) writtenTo[fd] += static_cast<unsigned long long>(done);
    note("write %d %zd\n", fd, done);
    return done;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static auto real = next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    if (!isTracked(fd)) return real(fd, data, size, offset);
    const ssize_t allowed = allowedWrite(fd, size);
    if (allowed < 0) return -1;
    const ssize_t done = real(fd, data, static_cast<size_t>(allowed), offset);
    if (done > 0) writtenTo[fd] += static_cast<unsigned long long>(done);
    note("pwrite %d %zd at %lld\n", fd, done, static_cast<long long>(offset));
    return done;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return pwrite(fd, data, size, offset);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (!isTracked(fd)) return real(fd);
    note("fsync %d\n", fd);
    if (const int error = faultErrno("ORVANTIX_FAULT_FSYNC")) {
        errno = error;
        return -1;
    }
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    if (!isTracked(fd)) return real(fd);
    note("fdatasync %d\n", fd);
    if (const int error = faultErrno("ORVANTIX_FAULT_FSYNC")) {
        errno = error;
        return -1;
    }
    return real(fd);
}

// A copy of a tracked descriptor is tracked too: a close of either reports
// what the file system has to say about the file.
int dup(int fd) {
    static auto real = next<int (*)(int)>("dup");
    const int copy = real(fd);
    if (isTracked(fd) && copy >= 0 && copy < trackedLimit) {
        tracked[copy] = true;
        writtenTo[copy] = writtenTo[fd];
        note("dup %d %d\n", fd, copy);
    }
    return copy;
}

int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    if (!isTracked(fd)) return real(fd);
    tracked[fd] = false;
    note("close %d\n", fd);
    const int result = real(fd);
    if (const int error = faultErrno("ORVANTIX_FAULT_CLOSE")) {
        errno = error;
        return -1;
    }
    return result;
}

namespace {
// A rename fails for either fault; a link only for ORVANTIX_FAULT_RENAME.
int renameFault() {
    const int error = faultErrno("ORVANTIX_FAULT_RENAME");
    return error != 0 ? error : faultErrno("ORVANTIX_FAULT_REPLACE");
}
}  // namespace

int rename(const char* from, const char* to) {
    static auto real = next<int (*)(const char*, const char*)>("rename");
    if (!pathMatches(from) && !pathMatches(to)) return real(from, to);
    note("rename %s %s\n", from, to);
    if (const int error = renameFault()) {
        errno = error;
        return -1;
    }
    return real(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    if (!pathMatches(from) && !pathMatches(to)) return real(fromDir, from, toDir, to);
    note("rename %s %s\n", from, to);
    if (const int error = renameFault()) {
        errno = error;
        return -1;
    }
    return real(fromDir, from, toDir, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    static auto real = next<int (*)(int, const char*, int, const char*, int)>("linkat");
    if (!pathMatches(to)) return real(fromDir, from, toDir, to, flags);
    note("link %s %s\n", from, to);
    if (const int error = faultErrno("ORVANTIX_FAULT_RENAME")) {
        errno = error;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int fallocate(int fd, int mode, off_t offset, off_t length) {
    static auto real = next<int (*)(int, int, off_t, off_t)>("fallocate");
    if (!isTracked(fd)) return real(fd, mode, offset, length);
    note("fallocate %d %lld\n", fd, static_cast<long long>(length));
    if (const int error = faultErrno("ORVANTIX_FAULT_FALLOCATE")) {
        errno = error;
        return -1;
    }
    return real(fd, mode, offset, length);
}

int posix_fallocate(int fd, off_t offset, off_t length) {
    static auto real = next<int (*)(int, off_t, off_t)>("posix_fallocate");
    if (!isTracked(fd)) return real(fd, offset, length);
    note("fallocate %d %lld\n", fd, static_cast<long long>(length));
    if (const int error = faultErrno("ORVANTIX_FAULT_FALLOCATE")) return error;
    return real(fd, offset, length);
}

int ftruncate(int fd, off_t length) {
    static auto real = next<int (*)(int, off_t)>("ftruncate");
    if (isTracked(fd)) note("ftruncate %d %lld\n", fd, static_cast<long long>(length));
    return real(fd, length);
}

}  // extern "C"
