// The replacing output file on Windows: a hidden temporary beside the
// destination, marked for deletion by the system until it is complete (so it
// goes even when the program is ended or crashes), flushed, then renamed over
// the destination through its own handle.

#include <windows.h>

#include <vector>

#include "platform/core/temporary_names.h"
#include "platform/win32/rules/entry_names.h"
#include "platform/win32/rules/long_paths.h"
#include "platform/win32/rules/temporary_files.h"
#include "platform/win32/rules/wide_text.h"
#include "platform/win32/system_functions.h"
#include "platform/win32/system_paths.h"

namespace orvantix {

namespace {

constexpr int temporaryAttempts = 100;
constexpr DWORD keptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// ERROR_DISK_QUOTA_EXCEEDED, which not every set of system headers defines.
constexpr DWORD diskQuotaExceeded = 1295;

// The failure that a system error names; fallback for any other.
OutputFailure failureOf(DWORD error, OutputFailure fallback) {
    switch (error) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return OutputFailure::diskFull;
        case diskQuotaExceeded:
            return OutputFailure::quotaExceeded;
        case ERROR_FILE_TOO_LARGE:
            return OutputFailure::fileTooLarge;
        case ERROR_WRITE_PROTECT:
            return OutputFailure::readOnlyFileSystem;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return OutputFailure::inUse;
        default:
            return fallback;
    }
}

OutputFailure failureOfWrite(DWORD error) { return failureOf(error, OutputFailure::writeFailed); }

// Why a new file could not be made in the directory.
OutputFailure failureOfCreate(DWORD error) {
    switch (error) {
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_BUFFER_OVERFLOW:
            return OutputFailure::nameTooLong;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return OutputFailure::nameNotAllowed;
        // A file being made cannot itself be missing: what is not found is
        // the folder, or the drive (as wine says of a drive that is none).
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return OutputFailure::directoryMissing;
        case ERROR_ACCESS_DENIED:
            return OutputFailure::directoryProtected;
        default:
            return failureOf(error, OutputFailure::notCreated);
    }
}

// What the destination is now: its attributes, or none when there is no file.
struct Destination {
    std::u16string path;
    std::optional<DWORD> attributes;
};

// An existing destination must be a file that is not read-only: the rename
// alone would replace a read-only file on some systems.
OutputFailure checkDestination(const Destination& destination) {
    if (!destination.attributes) return OutputFailure::none;
    if (*destination.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
        return OutputFailure::notReplaced;
    if (*destination.attributes & FILE_ATTRIBUTE_READONLY) return OutputFailure::writeProtected;
    return OutputFailure::none;
}

// No attributes when nothing is there; a path the system cannot look at
// fails the way making a file there would.
std::optional<Destination> lookAtDestination(const std::u16string& path, OutputFailure& failure) {
    Destination destination{path, std::nullopt};
    const DWORD found = ::GetFileAttributesW(win32::systemPathOf(path).c_str());
    if (found != INVALID_FILE_ATTRIBUTES) {
        destination.attributes = found;
    } else if (const DWORD error = ::GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        failure = failureOfCreate(error);
        return std::nullopt;
    }
    failure = checkDestination(destination);
    return destination;
}

// ".<name>.<pid>.XXXXXX" beside path, as on every system, the name
// shortened when the whole would be longer than a directory entry may be.
// CREATE_NEW keeps guesses from colliding.
std::u16string temporaryName(const std::u16string& path, int attempt) {
    const std::size_t slash = path.rfind(u'\\');
    const std::size_t baseStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::string pid = std::to_string(::GetCurrentProcessId());
    std::u16string name =
        path.substr(0, baseStart) +
        win32::temporaryPrefix(std::u16string_view(path).substr(baseStart), pid.size());
    name += std::u16string(pid.begin(), pid.end()) + u".";
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::string letters =
        temporaryLetters(static_cast<std::uint64_t>(now.QuadPart) ^
                         (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 40) ^
                         static_cast<std::uint64_t>(attempt));
    name += std::u16string(letters.begin(), letters.end());
    return name;
}

// Whether the process of that number has ended (or never ran); a process
// that cannot be looked at is taken to run.
bool processHasEnded(std::uint32_t pid) {
    const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

// Temporaries of this table that a writer left when it was ended outright
// between clearing the delete mark and the rename (TerminateProcess from
// outside, a power cut): hidden files of the temporary's form whose writer no
// longer runs. Those of a writer that still runs stay. The system's own
// matching of the pattern is loose, so every name is judged by the form.
void removeStaleTemporaries(const std::u16string& path) {
    const std::size_t slash = path.rfind(u'\\');
    const std::u16string folder = path.substr(0, slash + 1);
    const std::string ownPid = std::to_string(::GetCurrentProcessId());
    const std::u16string prefix =
        win32::temporaryPrefix(std::u16string_view(path).substr(slash + 1), ownPid.size());
    WIN32_FIND_DATAW found{};
    const HANDLE search =
        ::FindFirstFileExW(win32::systemPathOf(folder + prefix + u"*").c_str(), FindExInfoBasic,
                           &found, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::u16string name = win32::ownText(found.cFileName);
        const std::uint32_t writer = win32::temporaryWriterOf(name, prefix);
        if (writer == 0 || writer == ::GetCurrentProcessId() ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            !(found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) || !processHasEnded(writer))
            continue;
        ::DeleteFileW(win32::systemPathOf(folder + name).c_str());
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

// The destination's own name is judged before anything is looked up: a name
// longer than an entry holds fails as it would on any system; a device's
// name reaches the device in every other program, and a name with a
// forbidden character or a trailing dot or blank is one that the extended
// path would make but Explorer could not open or remove.
OutputFailure faultOfName(const std::u16string& path) {
    switch (win32::entryNameFault(path)) {
        case win32::EntryNameFault::none:
            return OutputFailure::none;
        case win32::EntryNameFault::tooLong:
            return OutputFailure::nameTooLong;
        case win32::EntryNameFault::notAllowed:
            return OutputFailure::nameNotAllowed;
        case win32::EntryNameFault::device:
            return OutputFailure::device;
    }
    return OutputFailure::notCreated;
}

bool markForDeletion(HANDLE file, bool deleteIt) {
    FILE_DISPOSITION_INFO disposition{static_cast<BOOLEAN>(deleteIt ? TRUE : FALSE)};
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Renames the open file to path, replacing what is there.
bool renameByHandle(HANDLE file, const std::wstring& path) {
    const std::size_t nameBytes = path.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + nameBytes + sizeof(wchar_t));
    auto* rename = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    rename->ReplaceIfExists = TRUE;
    rename->RootDirectory = nullptr;
    rename->FileNameLength = static_cast<DWORD>(nameBytes);
    std::copy(path.begin(), path.end(), rename->FileName);
    rename->FileName[path.size()] = L'\0';
    return ::SetFileInformationByHandle(file, FileRenameInfo, rename,
                                        static_cast<DWORD>(buffer.size())) != 0;
}

// The finished file has the attributes of the file it replaced (hidden and
// system included), not the temporary's, and is marked for the next backup.
void setFinalAttributes(HANDLE file, const Destination& replaced) {
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    if (replaced.attributes) basic.FileAttributes |= *replaced.attributes & keptAttributes;
    (void)::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

// Why the rename failed: a destination that cannot be opened for deletion
// because another program has it open is "in use"; anything else is a plain
// refusal.
OutputFailure failureOfRename(const Destination& destination) {
    if (!destination.attributes) return OutputFailure::notReplaced;
    const HANDLE probe = ::CreateFileW(win32::systemPathOf(destination.path).c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_SHARING_VIOLATION ? OutputFailure::inUse
                                                           : OutputFailure::notReplaced;
    ::CloseHandle(probe);
    return OutputFailure::inUse;
}

}  // namespace

OutputFailure beginReplacement(const std::string& name, Replacement& replacement) {
    replacement = Replacement{};
    if (name.empty() || name.back() == '\\' || name.back() == '/') return OutputFailure::notCreated;
    const std::optional<std::u16string> path = win32::absoluteName(name);
    if (!path || win32::isRootPath(*path)) return OutputFailure::notCreated;
    if (const OutputFailure fault = faultOfName(*path); fault != OutputFailure::none) return fault;
    OutputFailure failure = OutputFailure::none;
    const std::optional<Destination> destination = lookAtDestination(*path, failure);
    replacement.destinationExisted = destination && destination->attributes.has_value();
    if (failure != OutputFailure::none) return failure;
    removeStaleTemporaries(*path);
    HANDLE file = INVALID_HANDLE_VALUE;
    std::u16string temporary;
    DWORD error = ERROR_SUCCESS;
    for (int attempt = 0; attempt < temporaryAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = temporaryName(*path, attempt);
        file = ::CreateFileW(win32::systemPathOf(temporary).c_str(), GENERIC_WRITE | DELETE, 0,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        error = ::GetLastError();
        if (file == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS &&
            error != ERROR_ALREADY_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) return failureOfCreate(error);
    // Without the mark the system could leave the temporary behind: the
    // backend gives up before writing rather than risk that.
    if (!markForDeletion(file, true)) {
        ::CloseHandle(file);
        ::DeleteFileW(win32::systemPathOf(temporary).c_str());
        return OutputFailure::notCreated;
    }
    replacement.file = reinterpret_cast<SystemHandle>(file);
    replacement.destination = win32::utf8FromWide(*path);
    replacement.temporary = win32::utf8FromWide(temporary);
    return OutputFailure::none;
}

OutputFailure writeReplacement(Replacement& replacement, const char* data, std::size_t size) {
    const HANDLE file = win32::handleOf(replacement.file);
    while (size > 0) {
        const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD done = 0;
        if (!::WriteFile(file, data, chunk, &done, nullptr))
            return failureOfWrite(::GetLastError());
        if (done == 0) return OutputFailure::writeFailed;
        data += done;
        size -= done;
    }
    return OutputFailure::none;
}

// The data is flushed while the temporary is still marked, so a failure
// leaves nothing behind. The mark comes off, the rename and the attributes
// follow under the ending lock: Ctrl+C or a closed window in between would
// otherwise leave an unmarked temporary, or a table with the temporary's
// attributes. Should the rename fail, the mark goes back on and the close
// removes the temporary.
OutputFailure finishReplacement(Replacement& replacement) {
    const HANDLE file = win32::handleOf(replacement.file);
    replacement.file = noHandle;
    OutputFailure failure = OutputFailure::none;
    if (!::FlushFileBuffers(file)) failure = failureOfWrite(::GetLastError());
    const std::u16string path = win32::wideFromUtf8(replacement.destination);
    std::optional<Destination> destination;
    if (failure == OutputFailure::none) destination = lookAtDestination(path, failure);
    if (failure == OutputFailure::none) {
        const std::lock_guard<std::mutex> ending(win32::endingLock());
        if (!markForDeletion(file, false)) {
            failure = OutputFailure::notReplaced;
        } else if (!renameByHandle(file, win32::systemPathOf(path))) {
            failure = failureOfRename(*destination);
            if (!markForDeletion(file, true)) {
                ::CloseHandle(file);
                ::DeleteFileW(
                    win32::systemPathOf(win32::wideFromUtf8(replacement.temporary)).c_str());
                return failure;
            }
        } else {
            setFinalAttributes(file, *destination);
        }
    }
    ::CloseHandle(file);
    return failure;
}

// The close removes the temporary: it is still marked for deletion.
void abandonReplacement(Replacement& replacement) {
    if (replacement.file == noHandle) return;
    ::CloseHandle(win32::handleOf(replacement.file));
    replacement.file = noHandle;
}

}  // namespace orvantix
