#include "platform/directory_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/text_rules.h"

namespace orvantix {

namespace {

unsigned char upperAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// ASCII letters folded to upper case, the way case-blind file systems collate;
// names equal under that rule go by their raw bytes, so the order is total.
bool comesBefore(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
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

// Flags allowed by a search: those of the mask, plus archive when it lacks directory.
unsigned allowedFlags(unsigned mask) {
    return (mask & attributes::directory) != 0 ? mask : (mask | attributes::archive);
}

bool qualifies(unsigned flags, unsigned allowed) { return (flags & ~allowed) == 0; }

enum class EntryKind { directory, regularFile, device };

EntryKind kindOfMode(mode_t mode) {
    if (S_ISDIR(mode)) return EntryKind::directory;
    if (S_ISREG(mode)) return EntryKind::regularFile;
    return EntryKind::device;
}

// The kind from readdir's type where it is certain; links and file systems
// without types cost a stat, which follows links (dangling ones and loops are devices).
EntryKind kindOfEntry(int dirFd, const dirent& entry) {
    switch (entry.d_type) {
        case DT_DIR:
            return EntryKind::directory;
        case DT_REG:
            return EntryKind::regularFile;
        case DT_LNK:
        case DT_UNKNOWN: {
            struct stat st {};
            if (::fstatat(dirFd, entry.d_name, &st, 0) != 0) return EntryKind::device;
            return kindOfMode(st.st_mode);
        }
        default:
            return EntryKind::device;
    }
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

// The flags of one entry other than "." and "..". Read-only is looked up only
// when it decides whether the entry qualifies, which keeps the searches of
// large directories to one readdir pass.
unsigned flagsOfEntry(int dirFd, const dirent& entry, unsigned allowed) {
    const bool dotName = entry.d_name[0] == '.';
    unsigned flags = dotName ? attributes::hidden : 0;
    switch (kindOfEntry(dirFd, entry)) {
        case EntryKind::directory:
            return flags | attributes::directory;
        case EntryKind::device:
            return flags | attributes::device;
        case EntryKind::regularFile:
            flags |= attributes::archive;
            break;
    }
    if ((allowed & attributes::readOnly) == 0 && qualifies(flags, allowed) &&
        isReadOnly(dirFd, entry.d_name))
        flags |= attributes::readOnly;
    return flags;
}

enum class DirectoryPlace { root, inside, gone };

// At the root, ".." is the directory itself; there neither "." nor ".." is listed.
// A directory that has been removed (no links left, no parent) lists nothing.
DirectoryPlace placeOf(int dirFd) {
    struct stat here {};
    struct stat parent {};
    if (::fstat(dirFd, &here) != 0 || here.st_nlink == 0 || ::fstatat(dirFd, "..", &parent, 0) != 0)
        return DirectoryPlace::gone;
    const bool root = here.st_dev == parent.st_dev && here.st_ino == parent.st_ino;
    return root ? DirectoryPlace::root : DirectoryPlace::inside;
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};

// Every qualifying name of the current directory, "." and ".." first, the rest
// sorted. "." and ".." are supplied here rather than taken from readdir, so they
// are there on every file system but at the root. A read error ends the list.
std::vector<std::string> qualifyingNames(const std::string& pattern, unsigned mask) {
    std::vector<std::string> names;
    const std::unique_ptr<DIR, DirCloser> dir(::opendir("."));
    if (!dir) return names;
    const int dirFd = ::dirfd(dir.get());
    const DirectoryPlace place = placeOf(dirFd);
    if (place == DirectoryPlace::gone) return names;
    const unsigned allowed = allowedFlags(mask);
    if (qualifies(attributes::directory, allowed) && place == DirectoryPlace::inside) {
        for (const char* dots : {".", ".."})
            if (matchesPattern(dots, pattern)) names.emplace_back(dots);
    }
    const std::size_t sortedFrom = names.size();
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !matchesPattern(name, pattern)) continue;
        if (qualifies(flagsOfEntry(dirFd, *entry, allowed), allowed)) names.emplace_back(name);
    }
    std::sort(names.begin() + static_cast<std::ptrdiff_t>(sortedFrom), names.end(), comesBefore);
    return names;
}

}  // namespace

std::string DirectoryLister::firstEntry(const std::string& pattern, unsigned mask) {
    names_ = qualifyingNames(pattern, mask);
    next_ = 0;
    open_ = true;
    return nextEntry();
}

std::string DirectoryLister::nextEntry() {
    if (open_ && next_ < names_.size()) return names_[next_++];
    open_ = false;
    names_.clear();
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
// character, which finds a match whenever there is one.
bool matchesPattern(std::string_view name, std::string_view pattern) {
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
