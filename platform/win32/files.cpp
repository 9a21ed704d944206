// Regular files read forward on Windows. Handles from CreateFileW read bytes
// as they are: no line-end translation, no end at 0x1A.

#include <windows.h>

#include "platform/core/backend.h"
#include "platform/win32/system_paths.h"

namespace orvantix {

// Only a file on a disk is read: the extended path makes names such as CON,
// NUL or con.bmp plain names in the directory, and the type check on the open
// handle turns away whatever still is no disk file (a pipe, a device).
SystemHandle openRegularFile(const std::string& name) {
    const std::optional<std::wstring> path = win32::systemPathOf(name);
    if (!path) return noHandle;
    const DWORD attributes = ::GetFileAttributesW(path->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_DEVICE))
        return noHandle;
    const HANDLE file = ::CreateFileW(path->c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return noHandle;
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        return noHandle;
    }
    return reinterpret_cast<SystemHandle>(file);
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
