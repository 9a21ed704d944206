// Directory readings, the current directory and its changes on POSIX systems.
// A name that starts with "." is hidden; "." and ".." are supplied here in
// every directory but the root, whatever the file system lists.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/core/text_rules.h"
#include "platform/posix/read_only.h"
#include "platform/posix/system_functions.h"

namespace orvantix {

namespace {

int descriptorOf(SystemHandle handle) { return static_cast<int>(handle); }

bool isDotName(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

unsigned kindFlagsOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return attributes::directory;
    if (S_ISREG(mode)) return attributes::archive;
    return attributes::device;
}

// The entry as readdir's type tells it where that is certain; a file system
// without types costs a look at the entry itself. A link stays a link: what it
// leads to can change without any change to this directory, so the search
// follows it. Whether a regular file is read-only is left to the search too.
void addEntry(DirectoryReading& entries, int dirFd, const dirent& entry) {
    unsigned flags = entry.d_name[0] == '.' ? attributes::hidden : 0;
    std::uint8_t lookups = 0;
    unsigned kind = attributes::device;
    switch (entry.d_type) {
        case DT_DIR:
            kind = attributes::directory;
            break;
        case DT_REG:
            kind = attributes::archive;
            break;
        case DT_LNK:
            kind = 0;
            break;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) break;
            kind = S_ISLNK(st.st_mode) ? 0 : kindFlagsOfMode(st.st_mode);
            break;
        }
        default:
            break;
    }
    if (kind == 0) lookups = entryLookups::followLink | entryLookups::readOnly;
    if (kind == attributes::archive) lookups = entryLookups::readOnly;
    entries.add(entry.d_name, flags | kind, lookups);
}

// At the root, ".." is the directory itself. A directory that has been
// removed (no links left, no parent) lists nothing.
DirectoryPlace placeOf(int dirFd, const struct stat& here) {
    struct stat parent {};
    if (here.st_nlink == 0 || ::fstatat(dirFd, "..", &parent, 0) != 0) return DirectoryPlace::gone;
    const bool root = here.st_dev == parent.st_dev && here.st_ino == parent.st_ino;
    return root ? DirectoryPlace::root : DirectoryPlace::inside;
}

std::int64_t nanoseconds(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::int64_t wallClockNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
}

// Identity from device and inode; the modification and status-change times
// move with every change of the entries.
DirectoryStamp stampOf(const struct stat& here) {
    DirectoryStamp stamp;
    stamp.identity[0] = static_cast<std::uint64_t>(here.st_dev);
    stamp.identity[1] = static_cast<std::uint64_t>(here.st_ino);
    stamp.version[0] = nanoseconds(here.st_mtim);
    stamp.version[1] = nanoseconds(here.st_ctim);
    stamp.lastChangeNs = std::max(stamp.version[0], stamp.version[1]);
    return stamp;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

}  // namespace

OpenedDirectory openCurrentDirectory() {
    OpenedDirectory dir;
    dir.lookedAtNs = wallClockNs();
    int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without read permission the directory still opens as a path, which tells
    // where it stands and serves for looking up its entries' parent.
    if (fd < 0) fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return dir;
    dir.handle = fd;
    struct stat here {};
    if (::fstat(fd, &here) == 0) {
        dir.place = placeOf(fd, here);
        dir.stamp = stampOf(here);
    }
    return dir;
}

void closeDirectory(OpenedDirectory& directory) {
    if (directory.handle != noHandle) ::close(descriptorOf(directory.handle));
    directory.handle = noHandle;
}

// "." and ".." come first (in every directory but the root), so a directory
// that may be entered but not read still lists the way out. A read error ends
// the entries.
bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries) {
    const int dirFd = descriptorOf(directory.handle);
    if (directory.place == DirectoryPlace::inside) {
        entries.add(".", attributes::directory);
        entries.add("..", attributes::directory);
    }
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return false;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return false;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isDotName(entry->d_name)) continue;
        addEntry(entries, dirFd, *entry);
    }
    return true;
}

// Every step is followed; dangling links and loops are devices.
unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name) {
    struct stat st {};
    if (::fstatat(descriptorOf(directory.handle), name.c_str(), &st, 0) != 0)
        return attributes::device;
    return kindFlagsOfMode(st.st_mode);
}

// A file that cannot be looked up is not read-only: it does not qualify anyway.
bool isReadOnly(const OpenedDirectory& directory, const std::string& name) {
    const int dirFd = descriptorOf(directory.handle);
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, 0) != 0) return false;
    return userMayNotWrite(dirFd, name.c_str(), st.st_mode);
}

// stat follows links, as opening the name would; the change time moves with
// every write, truncation, rename and change of permissions, and the
// identity tells a file put in the name's place.
std::optional<FileLook> lookAtFile(const std::string& name) {
    FileLook look;
    look.lookedAtNs = wallClockNs();
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    look.stamp.identity =
        FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    look.stamp.size = static_cast<std::uint64_t>(st.st_size);
    look.stamp.version[0] = nanoseconds(st.st_mtim);
    look.stamp.version[1] = nanoseconds(st.st_ctim);
    look.stamp.lastChangeNs = std::max(look.stamp.version[0], look.stamp.version[1]);
    return look;
}

std::string_view pathSeparator() { return "/"; }

// getcwd with a buffer that grows until the path fits, so a path of any length
// comes back whole; "" when the directory has been removed or cannot be reached.
std::string currentDirectory() {
    std::string buffer(256, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
    buffer.resize(buffer.find('\0'));
    if (buffer.empty() || buffer.front() != '/') return {};
    return buffer;
}

// The look follows links, as the change does; the reason for a failed look
// or change is the system's own.
DirectoryEntering enterDirectory(const std::string& name) {
    DirectoryEntering entering;
    struct stat st {};
    if (::stat(name.c_str(), &st) != 0) {
        const int error = errno;
        entering.failure =
            error == ENOENT || error == ENOTDIR ? EnterFailure::notFound : EnterFailure::refused;
        entering.systemText = asOwnMessage(std::strerror(error));
        return entering;
    }
    if (!S_ISDIR(st.st_mode)) {
        entering.failure =
            S_ISREG(st.st_mode) ? EnterFailure::regularFile : EnterFailure::notDirectory;
        return entering;
    }
    if (::chdir(name.c_str()) != 0) {
        entering.failure = EnterFailure::refused;
        entering.systemText = asOwnMessage(std::strerror(errno));
    }
    return entering;
}

void changeDirectory(const std::string& name) {
    // A failed change leaves the process where it was, which is all a
    // failure may do; the caller reads the directory back.
    if (name.empty() || ::chdir(name.c_str()) != 0) return;
}

}  // namespace orvantix
