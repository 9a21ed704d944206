#include "platform/directory_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/text_rules.h"

namespace orvantix {

namespace {

using Entry = DirectoryLister::Entry;
using Snapshot = DirectoryLister::Snapshot;

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Where a and b first differ from offset from on, up to end; eight bytes at a
// time, since sorted names share long beginnings.
std::size_t firstDifference(const std::string& a, const std::string& b, std::size_t from,
                            std::size_t end) {
    while (from + 8 <= end) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a.data() + from, 8);
        std::memcpy(&y, b.data() + from, 8);
        if (x != y) break;
        from += 8;
    }
    while (from < end && a[from] == b[from]) ++from;
    return from;
}

// ASCII letters folded to upper case, the way case-blind file systems collate;
// names equal under that rule go by their raw bytes, so the order is total.
bool comesBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = firstDifference(a, b, 0, common); i < common;
         i = firstDifference(a, b, i + 1, common)) {
        const unsigned char x = upperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = upperAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

bool sameAsciiLetterBlind(char a, char b) {
    return upperAscii(static_cast<unsigned char>(a)) == upperAscii(static_cast<unsigned char>(b));
}

// ASCII without the wildcards "*" and "?".
bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?';
    });
}

bool endsWithLetterBlind(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), sameAsciiLetterBlind);
}

// Flags allowed by a search: those of the mask, plus archive when it lacks directory.
unsigned allowedFlags(unsigned mask) {
    return (mask & attributes::directory) != 0 ? mask : (mask | attributes::archive);
}

bool qualifies(unsigned flags, unsigned allowed) { return (flags & ~allowed) == 0; }

enum EntryKind : std::uint8_t { directoryKind, regularFileKind, deviceKind, linkKind };

EntryKind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return directoryKind;
    if (S_ISREG(mode)) return regularFileKind;
    return deviceKind;
}

// The kind from readdir's type where it is certain; a file system without
// types costs a look at the entry itself. A link stays a link: what it leads
// to can change without any change to this directory.
EntryKind kindOfEntry(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return directoryKind;
        case DT_REG:
            return regularFileKind;
        case DT_LNK:
            return linkKind;
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(dirFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return deviceKind;
            return S_ISLNK(st.st_mode) ? linkKind : kindOfMode(st.st_mode);
        }
        default:
            return deviceKind;
    }
}

// What a link leads to now, following every step (dangling links and loops are devices).
EntryKind kindBehindLink(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0) return deviceKind;
    return kindOfMode(st.st_mode);
}

// Whether the user may not write the file: no write permission for this user,
// or no write bit at all (which even root, who passes every permission check,
// should see as read-only).
bool isReadOnly(int dirFd, const char* name) {
    struct stat st {};
    if (::fstatat(dirFd, name, &st, 0) != 0) return false;
    if ((st.st_mode & 0222) == 0) return true;
    return ::faccessat(dirFd, name, W_OK, AT_EACCESS) != 0 &&
           (errno == EACCES || errno == EPERM || errno == EROFS);
}

bool isDotName(std::string_view name) { return name == "." || name == ".."; }

// The flags of one entry as they are now. Links are followed and read-only is
// looked up here, at the search, since neither shows in the directory's times;
// read-only only where it decides whether the entry qualifies, which keeps the
// program's searches of large directories free of lookups.
unsigned flagsOfEntry(int dirFd, const Entry& entry, unsigned allowed) {
    if (isDotName(entry.name)) return attributes::directory;
    unsigned flags = entry.name.front() == '.' ? attributes::hidden : 0;
    const EntryKind kind =
        entry.kind == linkKind ? kindBehindLink(dirFd, entry.name.c_str()) : EntryKind(entry.kind);
    switch (kind) {
        case directoryKind:
            return flags | attributes::directory;
        case regularFileKind:
            flags |= attributes::archive;
            break;
        default:
            return flags | attributes::device;
    }
    if ((allowed & attributes::readOnly) == 0 && qualifies(flags, allowed) &&
        isReadOnly(dirFd, entry.name.c_str()))
        flags |= attributes::readOnly;
    return flags;
}

enum class DirectoryPlace { root, inside, gone };

// At the root, ".." is the directory itself; there neither "." nor ".." is listed.
// A directory that has been removed (no links left, no parent) lists nothing.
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

// Whether snapshot holds what the directory open as here would give now: the
// same directory, at the same place, with the times it had when it was read,
// and read when those times were old enough that no later change can share them.
bool stillHolds(const Snapshot& snapshot, const struct stat& here, DirectoryPlace place) {
    return snapshot.valid && snapshot.settled && snapshot.device == here.st_dev &&
           snapshot.inode == here.st_ino && snapshot.modifiedNs == nanoseconds(here.st_mtim) &&
           snapshot.changedNs == nanoseconds(here.st_ctim) &&
           snapshot.atRoot == (place == DirectoryPlace::root);
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Reads every entry of the directory open as dirFd into snapshot: "." and ".."
// first (supplied here rather than taken from readdir, so they are there on
// every file system but at the root), the rest sorted. here holds the
// directory's times as taken at lookedAt, before the reading, so any change
// from then on gives the directory times of its own. A read error ends the
// entries.
void readSnapshot(Snapshot& snapshot, int dirFd, const struct stat& here, DirectoryPlace place,
                  std::int64_t lookedAt, std::int64_t settledAfterMs) {
    const std::size_t previousSize = snapshot.entries.size();
    snapshot = Snapshot{};
    snapshot.device = here.st_dev;
    snapshot.inode = here.st_ino;
    snapshot.modifiedNs = nanoseconds(here.st_mtim);
    snapshot.changedNs = nanoseconds(here.st_ctim);
    snapshot.atRoot = place == DirectoryPlace::root;
    snapshot.entries.reserve(previousSize);
    if (place == DirectoryPlace::inside) {
        snapshot.entries.push_back(Entry{".", directoryKind});
        snapshot.entries.push_back(Entry{"..", directoryKind});
    }
    snapshot.valid = true;
    // A directory that may be entered but not read keeps "." and "..", so the
    // way out is still listed; it is never settled, so every search tries again.
    const int listFd = ::dup(dirFd);
    if (listFd < 0) return;
    const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(listFd));
    if (!dir) {
        ::close(listFd);
        return;
    }
    snapshot.settled =
        std::max(snapshot.modifiedNs, snapshot.changedNs) + settledAfterMs * 1'000'000 <= lookedAt;
    const std::size_t sortedFrom = snapshot.entries.size();
    while (const dirent* entry = ::readdir(dir.get())) {
        if (isDotName(entry->d_name)) continue;
        snapshot.entries.push_back(Entry{entry->d_name, kindOfEntry(dirFd, *entry)});
    }
    std::sort(snapshot.entries.begin() + static_cast<std::ptrdiff_t>(sortedFrom),
              snapshot.entries.end(),
              [](const Entry& a, const Entry& b) { return comesBefore(a.name, b.name); });
}

// The indexes of the entries that match pattern and whose flags, as they are
// now, qualify for mask, in the order of the search.
void collectMatches(const Snapshot& snapshot, int dirFd, const std::string& pattern, unsigned mask,
                    std::vector<std::uint32_t>& matches) {
    const unsigned allowed = allowedFlags(mask);
    for (std::size_t i = 0; i < snapshot.entries.size(); ++i) {
        const Entry& entry = snapshot.entries[i];
        if (!matchesPattern(entry.name, pattern)) continue;
        if (qualifies(flagsOfEntry(dirFd, entry, allowed), allowed))
            matches.push_back(static_cast<std::uint32_t>(i));
    }
}

// Opens the current directory and takes its identity and times, and where it stands.
struct OpenDirectory {
    int fd = -1;
    struct stat here {};
    DirectoryPlace place = DirectoryPlace::gone;
    std::int64_t lookedAt = 0;
};

OpenDirectory openCurrentDirectory() {
    OpenDirectory dir;
    dir.lookedAt = wallClockNs();
    dir.fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without read permission the directory still opens as a path, which tells
    // where it stands and serves for looking up its entries' parent.
    if (dir.fd < 0) dir.fd = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd >= 0 && ::fstat(dir.fd, &dir.here) == 0) dir.place = placeOf(dir.fd, dir.here);
    return dir;
}

bool sameDirectory(const Snapshot& snapshot, const OpenDirectory& dir) {
    return snapshot.valid && dir.place != DirectoryPlace::gone &&
           snapshot.device == dir.here.st_dev && snapshot.inode == dir.here.st_ino;
}

}  // namespace

// Every search looks at the directory as it is now: its times are taken
// afresh from the open directory itself (so a directory replaced by another of
// the same name never passes for the old one), and only a snapshot that they
// prove unchanged is used again.
std::string DirectoryLister::firstEntry(const std::string& pattern, unsigned mask) {
    const OpenDirectory dir = openCurrentDirectory();
    if (dir.place == DirectoryPlace::gone) {
        snapshot_ = Snapshot{};
    } else if (!stillHolds(snapshot_, dir.here, dir.place)) {
        readSnapshot(snapshot_, dir.fd, dir.here, dir.place, dir.lookedAt, settledAfterMs_);
    }
    return startSearch(dir.fd, pattern, mask);
}

std::string DirectoryLister::firstEntryOfLastReading(const std::string& pattern, unsigned mask) {
    const OpenDirectory dir = openCurrentDirectory();
    if (!sameDirectory(snapshot_, dir)) {
        if (dir.fd >= 0) ::close(dir.fd);
        return firstEntry(pattern, mask);
    }
    return startSearch(dir.fd, pattern, mask);
}

// Links and read-only flags are looked up through dirFd, which is closed here.
std::string DirectoryLister::startSearch(int dirFd, const std::string& pattern, unsigned mask) {
    matches_.clear();
    next_ = 0;
    if (dirFd >= 0) {
        if (snapshot_.valid) collectMatches(snapshot_, dirFd, pattern, mask, matches_);
        ::close(dirFd);
    }
    open_ = true;
    return nextEntry();
}

std::string DirectoryLister::nextEntry() {
    if (open_ && next_ < matches_.size()) return snapshot_.entries[matches_[next_++]].name;
    open_ = false;
    matches_.clear();
    next_ = 0;
    return {};
}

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

void changeDirectory(const std::string& name) {
    if (!name.empty()) (void)::chdir(name.c_str());
}

// "*" stands for any run of characters and "?" for one; other bytes compare with
// ASCII letters in either case alike. On a mismatch the last "*" takes one more
// character, which finds a match whenever there is one. A "*" followed by
// plain ASCII, the form of the program's searches, is an ending of the name:
// an ASCII byte always is a character of its own, so the ending needs no
// decoding and gives the same answer.
bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == '*' && isPlainAscii(pattern.substr(1)))
        return endsWithLetterBlind(name, pattern.substr(1));
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            char32_t ch = 0;
            n += decodeCharacter(name, n, ch);
            ++p;
        } else if (p < pattern.size() && sameAsciiLetterBlind(pattern[p], name[n])) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            char32_t ch = 0;
            starN += decodeCharacter(name, starN, ch);
            p = starP + 1;
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace orvantix
