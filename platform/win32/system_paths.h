#pragma once
// The Windows backend's hold on the file system: the current directory it
// keeps (a plain absolute path, of any length) and the extended "\\?\" path of
// every name reached from it, as the system calls take them.

#include <windows.h>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/system_handle.h"

namespace orvantix::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t));

inline std::wstring systemText(std::u16string_view text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}
// The system's handle behind the number the program holds; noHandle gives
// INVALID_HANDLE_VALUE, which is -1 too, so a closed handle stays one.
inline HANDLE handleOf(SystemHandle handle) { return reinterpret_cast<HANDLE>(handle); }

inline std::u16string ownText(std::wstring_view text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// The current directory; empty when the system cannot give one. Follows the
// process's own current directory whenever that has been changed from
// outside the backend since the backend last looked.
std::u16string keptDirectory();
// Makes directory (an existing one, in the kept form) the current one; the
// process's current directory follows where its length allows.
void keepDirectory(const std::u16string& directory);

// The kept absolute form of name taken from the current directory, or from
// the drive's own one for a "D:x" on another drive; none for a name that
// leads nowhere (empty, or a "\\" that names no share).
std::optional<std::u16string> absoluteName(const std::string& name);
// The extended path of name, ready for the system's calls.
std::optional<std::wstring> systemPathOf(const std::string& name);
std::wstring systemPathOf(std::u16string_view absolute);

// Held while the program must not be ended in the middle of a step (putting
// a finished table in place); the console's ending takes it first.
std::mutex& endingLock();

}  // namespace orvantix::win32
