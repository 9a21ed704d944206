// Regular files read forward on Windows. Handles from CreateFileW read bytes
// as they are: no line-end translation, no end at 0x1A.

#include <windows.h>

#include <string>
#include <utility>

#include "platform/win32/system_functions.h"
#include "platform/win32/system_message.h"
#include "platform/win32/system_paths.h"

namespace orvantix {

namespace {

OpenedFile refusal(OpenFailure failure, std::string systemText = {}) {
    OpenedFile opened;
    opened.facts.failure = failure;
    opened.facts.systemText = std::move(systemText);
    return opened;
}

// Why a disk file that is there did not open: a directory, a device, or
// (denied or held by another program) not to be read.
OpenedFile refusalOfOpen(DWORD attributes, DWORD error) {
    if (win32::meansNotFound(error)) return refusal(OpenFailure::notFound);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return refusal(OpenFailure::directory);
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION)
        return refusal(OpenFailure::unreadable);
    return refusal(OpenFailure::systemError, win32::systemMessage(error));
}

}  // namespace

// Only a file on a disk is read: the extended path makes names such as CON,
// NUL or con.bmp plain names in the directory, the attributes turn away a
// directory or device before any open (so a pipe's server never sees a
// client), and the type check on the open handle turns away whatever still
// is no disk file. The size and the volume and index come from the handle.
OpenedFile openFileForReading(const std::string& name) {
    const std::optional<std::wstring> path = win32::systemPathOf(name);
    if (!path) return refusal(OpenFailure::notFound);
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return win32::meansNotFound(error)
                   ? refusal(OpenFailure::notFound)
                   : refusal(OpenFailure::systemError, win32::systemMessage(error));
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refusal(OpenFailure::directory);
    if (attributes & FILE_ATTRIBUTE_DEVICE) return refusal(OpenFailure::notRegular);
    const HANDLE file = ::CreateFileW(path->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return refusalOfOpen(attributes, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION information{};
    if (::GetFileType(file) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(file);
        return refusal(OpenFailure::notRegular);
    }
    OpenedFile opened;
    opened.handle = reinterpret_cast<SystemHandle>(file);
    opened.facts.failure = OpenFailure::none;
    opened.facts.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    opened.facts.identity = FileIdentity{
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
    return opened;
}

std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) {
    const DWORD wanted = capacity > 0x40000000 ? 0x40000000 : static_cast<DWORD>(capacity);
    DWORD got = 0;
    if (!::ReadFile(win32::handleOf(file), buffer, wanted, &got, nullptr)) return 0;
    return got;
}

std::uint64_t seekFile(SystemHandle file, std::uint64_t offset) {
    LARGE_INTEGER size{};
    const std::uint64_t end = ::GetFileSizeEx(win32::handleOf(file), &size) && size.QuadPart > 0
                                  ? static_cast<std::uint64_t>(size.QuadPart)
                                  : 0;
    const std::uint64_t target = offset < end ? offset : end;
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(target);
    if (!::SetFilePointerEx(win32::handleOf(file), to, nullptr, FILE_BEGIN)) {
        ::SetFilePointerEx(win32::handleOf(file), LARGE_INTEGER{}, nullptr, FILE_END);
        return end;
    }
    return target;
}

void closeFile(SystemHandle file) {
    if (file != noHandle) ::CloseHandle(win32::handleOf(file));
}

}  // namespace orvantix
