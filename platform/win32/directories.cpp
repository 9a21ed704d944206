// Directory readings, the current directory and its changes on Windows.
// Attributes come straight from the file system. A directory is listed
// unless hidden or system: Windows marks customised folders (Documents,
// Pictures) read-only without meaning it, and the archive flag means nothing
// on a folder. "." and ".." are listed as the system lists them, so not at a
// drive root.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/directory_watches.h"
#include "platform/win32/rules/long_paths.h"
#include "platform/win32/rules/wide_text.h"
#include "platform/win32/system_functions.h"
#include "platform/win32/system_message.h"
#include "platform/win32/system_paths.h"

namespace orvantix {

namespace {

constexpr DWORD ownFlags = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_DEVICE;
static_assert(FILE_ATTRIBUTE_READONLY == attributes::readOnly &&
              FILE_ATTRIBUTE_HIDDEN == attributes::hidden &&
              FILE_ATTRIBUTE_SYSTEM == attributes::system &&
              FILE_ATTRIBUTE_DIRECTORY == attributes::directory &&
              FILE_ATTRIBUTE_ARCHIVE == attributes::archive &&
              FILE_ATTRIBUTE_DEVICE == attributes::device);

// The program's flags for an entry with the system's attributes; the extended
// ones (compressed, encrypted, temporary, reparse point, ...) count for nothing.
unsigned flagsOfAttributes(DWORD attributes) {
    unsigned flags = attributes & ownFlags;
    if (flags & attributes::directory)
        flags &= attributes::directory | attributes::hidden | attributes::system;
    return flags;
}

std::int64_t ticksOf(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

// 100 ns ticks since 1601 as nanoseconds since 1970.
std::int64_t unixNanoseconds(std::int64_t ticks) {
    constexpr std::int64_t ticksFrom1601To1970 = 116444736000000000;
    return (ticks - ticksFrom1601To1970) * 100;
}

std::int64_t wallClockNs() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return unixNanoseconds(ticksOf(now));
}

DWORD attributesOf(const std::u16string& absolute) {
    return ::GetFileAttributesW(win32::systemPathOf(absolute).c_str());
}

}  // namespace

DirectoryWatches::~DirectoryWatches() {
    for (Watch& watch : watches_) stop(watch);
}

// A watch of another directory by the same path, or one that cannot be armed
// again, is closed and started anew, which counts as a change.
std::optional<std::uint64_t> DirectoryWatches::changes(const std::u16string& directory,
                                                       const DirectoryStamp& stamp) {
    for (auto watch = watches_.begin(); watch != watches_.end(); ++watch) {
        if (watch->directory != directory) continue;
        if (watch->identity[0] == stamp.identity[0] && watch->identity[1] == stamp.identity[1]) {
            const std::optional<std::uint64_t> count = look(*watch);
            if (count) return count;
        }
        stop(*watch);
        watches_.erase(watch);
        break;
    }
    return start(directory, stamp);
}

// The watch's count, moved on when it has fired; none when it failed.
std::optional<std::uint64_t> DirectoryWatches::look(Watch& watch) {
    switch (::WaitForSingleObject(watch.notification, 0)) {
        case WAIT_TIMEOUT:
            return watch.count;
        case WAIT_OBJECT_0:
            watch.count = ++lastCount_;
            if (::FindNextChangeNotification(watch.notification)) return watch.count;
            break;
        default:
            break;
    }
    return std::nullopt;
}

void DirectoryWatches::stop(Watch& watch) {
    if (watch.notification != INVALID_HANDLE_VALUE)
        ::FindCloseChangeNotification(watch.notification);
    watch.notification = INVALID_HANDLE_VALUE;
}

// A new watch counts as a change: no reading from before it can be trusted.
std::optional<std::uint64_t> DirectoryWatches::start(const std::u16string& directory,
                                                     const DirectoryStamp& stamp) {
    constexpr DWORD watched = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                              FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_LAST_WRITE |
                              FILE_NOTIFY_CHANGE_SIZE;
    Watch watch;
    watch.notification =
        ::FindFirstChangeNotificationW(win32::systemPathOf(directory).c_str(), FALSE, watched);
    if (watch.notification == INVALID_HANDLE_VALUE) return std::nullopt;
    watch.directory = directory;
    watch.identity[0] = stamp.identity[0];
    watch.identity[1] = stamp.identity[1];
    watch.count = ++lastCount_;
    if (watches_.size() == mostWatches) {
        stop(watches_.front());
        watches_.erase(watches_.begin());
    }
    watches_.push_back(std::move(watch));
    return watches_.back().count;
}

// The stamp names the directory by volume and file index. Its write time
// moves when entries come and go, but not when an entry's attributes change
// (a file made hidden or read-only), so the write time alone never lets a
// reading count as settled. With the directory's change notification it
// does: the write time tells of entries added, removed and renamed, as on
// POSIX, with the same rule that a directory changed within the last few
// seconds is read afresh (where the notification of a change may not have
// arrived yet: wine, for one, notifies a removal a little after it), and the
// notification's count tells of changed attributes. A directory the system
// cannot watch is read afresh at every search.
OpenedDirectory openCurrentDirectory(DirectoryWatches& watches) {
    OpenedDirectory dir;
    dir.lookedAtNs = wallClockNs();
    const std::u16string here = win32::keptDirectory();
    if (here.empty()) return dir;
    const std::wstring path = win32::systemPathOf(here);
    constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = ::CreateFileW(path.c_str(), FILE_LIST_DIRECTORY, shareAll, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A directory that may be entered but not listed still tells what it is.
    if (handle == INVALID_HANDLE_VALUE)
        handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return dir;
    dir.handle = reinterpret_cast<SystemHandle>(handle);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info)) return dir;
    dir.place = win32::isRootPath(here) ? DirectoryPlace::root : DirectoryPlace::inside;
    dir.stamp.identity[0] = info.dwVolumeSerialNumber;
    dir.stamp.identity[1] =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    dir.stamp.version[0] = ticksOf(info.ftLastWriteTime);
    const std::optional<std::uint64_t> changes = watches.changes(here, dir.stamp);
    dir.stamp.notifiedChanges = changes.value_or(0);
    dir.stamp.lastChangeNs = changes ? unixNanoseconds(dir.stamp.version[0]) : dir.lookedAtNs;
    return dir;
}

void closeDirectory(OpenedDirectory& directory) {
    if (directory.handle != noHandle) ::CloseHandle(win32::handleOf(directory.handle));
    directory.handle = noHandle;
}

// Lists "*" and leaves the matching to the search: the system's own "*.bmp"
// also yields x.bmpold, name.bmp. and name.bmp (its short-name and trailing-dot
// rules). A directory that may be entered but not read gives false, with "."
// and ".." below a root, so the way back out is still listed.
bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries) {
    const std::u16string here = win32::keptDirectory();
    if (here.empty()) return false;
    std::u16string pattern = here;
    if (pattern.back() != u'\\') pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(win32::systemPathOf(pattern).c_str(), FindExInfoBasic, &found,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        if (directory.place == DirectoryPlace::inside) {
            entries.add(".", attributes::directory);
            entries.add("..", attributes::directory);
        }
        return false;
    }
    do {
        const std::u16string name = win32::ownText(found.cFileName);
        const bool dots = name == u"." || name == u"..";
        const unsigned flags =
            dots ? attributes::directory : flagsOfAttributes(found.dwFileAttributes);
        entries.add(win32::utf8FromWide(name), flags);
    } while (::FindNextFileW(search, &found));
    const bool complete = ::GetLastError() == ERROR_NO_MORE_FILES;
    ::FindClose(search);
    return complete;
}

// Entries need no lookups here (readings give them none); asked all the same,
// the answer comes from the entry as it is now.
unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name) {
    (void)directory;
    const std::optional<std::u16string> absolute = win32::absoluteName(name);
    if (!absolute) return attributes::device;
    const DWORD found = attributesOf(*absolute);
    if (found == INVALID_FILE_ATTRIBUTES) return attributes::device;
    if (found & FILE_ATTRIBUTE_DIRECTORY) return attributes::directory;
    return (found & FILE_ATTRIBUTE_DEVICE) ? attributes::device : attributes::archive;
}

bool isReadOnly(const OpenedDirectory& directory, const std::string& name) {
    (void)directory;
    const std::optional<std::u16string> absolute = win32::absoluteName(name);
    if (!absolute) return false;
    const DWORD found = attributesOf(*absolute);
    return found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_READONLY) != 0;
}

// The system gives a file's index only to an open file, so the creation time
// stands for the identity here: a file copied or saved into the name's place
// is created anew, while a rewrite in place moves the write time. Attributes
// count too (a file made read-only or hidden).
std::optional<FileLook> lookAtFile(const std::string& name) {
    FileLook look;
    look.lookedAtNs = wallClockNs();
    const std::optional<std::u16string> absolute = win32::absoluteName(name);
    if (!absolute) return std::nullopt;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(win32::systemPathOf(*absolute).c_str(), GetFileExInfoStandard,
                                &data))
        return std::nullopt;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return std::nullopt;
    look.stamp.identity = FileIdentity{0, static_cast<std::uint64_t>(ticksOf(data.ftCreationTime))};
    look.stamp.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    look.stamp.version[0] = ticksOf(data.ftLastWriteTime);
    look.stamp.version[1] = data.dwFileAttributes;
    look.stamp.lastChangeNs =
        unixNanoseconds(std::max(look.stamp.version[0], ticksOf(data.ftCreationTime)));
    return look;
}

std::string_view pathSeparator() { return "\\"; }

// Drive and "\" at the root ("C:\"), no "\" at the end anywhere else, and no
// limit of 260 characters.
std::string currentDirectory() { return win32::utf8FromWide(win32::keptDirectory()); }

// A name that leads to no directory changes nothing; ".." at a root stays.
void changeDirectory(const std::string& name) {
    const std::optional<std::u16string> target = win32::absoluteName(name);
    if (!target) return;
    const DWORD found = attributesOf(*target);
    if (found == INVALID_FILE_ATTRIBUTES || (found & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    win32::keepDirectory(*target);
}

// A name the system cannot look at is refused with the system's reason; one
// that is there but no directory is told apart as a file or something else.
DirectoryEntering enterDirectory(const std::string& name) {
    DirectoryEntering entering;
    const std::optional<std::u16string> target = win32::absoluteName(name);
    if (!target) {
        entering.failure = EnterFailure::notFound;
        return entering;
    }
    const DWORD found = attributesOf(*target);
    if (found == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        const bool missing = win32::meansNotFound(error);
        entering.failure = missing ? EnterFailure::notFound : EnterFailure::refused;
        if (!missing) entering.systemText = win32::systemMessage(error);
        return entering;
    }
    if ((found & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        entering.failure = (found & FILE_ATTRIBUTE_DEVICE) ? EnterFailure::notDirectory
                                                           : EnterFailure::regularFile;
        return entering;
    }
    win32::keepDirectory(*target);
    return entering;
}

}  // namespace orvantix
