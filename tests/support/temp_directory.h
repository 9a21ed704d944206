#pragma once
// A scratch directory for tests that touch the file system: made fresh under
// $TMPDIR (or /tmp; on Windows the system's folder for temporary files), entered on construction, left and removed with everything
// in it on destruction, write-protected folders and files included.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "platform/win32/rules/wide_text.h"
#endif

namespace orvantix::test {

class TemporaryDirectory {
public:
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // Absolute path of the directory, as the system resolves it.
    const std::string& path() const { return path_; }

private:
    std::string path_;
#ifdef _WIN32
    std::string previousPath_;  // where to return to
#else
    int previousDirectory_ = -1;  // descriptor to return to
#endif
};

// A UTF-8 path as the file system library takes it, and back: names are
// UTF-8 on every system, also where the system's own are UTF-16 (and there
// turned into them as the program itself does, bytes that are no UTF-8
// included).
#ifdef _WIN32
inline std::filesystem::path pathOf(std::string_view utf8) {
    const std::u16string wide = win32::wideFromUtf8(utf8);
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}
#else
inline std::filesystem::path pathOf(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
#endif
inline std::string utf8Of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The system's separator between the names of a path.
#ifdef _WIN32
inline constexpr std::string_view separator = "\\";
#else
inline constexpr std::string_view separator = "/";
#endif
// path, the separator and name.
inline std::string joinPath(const std::string& path, std::string_view name) {
    return path + std::string(separator) + std::string(name);
}
// A path written with "/" in the system's own separators.
inline std::string native(std::string path) {
    for (char& c : path)
        if (c == '/') c = separator.front();
    return path;
}
// The root that an absolute path starts from: "/", or a drive such as "C:\".
std::string rootOf(const std::string& path);
// Makes the directory path (relative, or absolute of any length); false when
// that fails.
bool createDirectory(const std::string& path);

// Writes bytes to path, replacing any file there; false when that fails.
bool writeFile(const std::string& path, std::string_view bytes);
// The whole content of path; "" when it cannot be read.
std::string readFile(const std::string& path);
// Whether anything (even a dangling link) exists at path.
bool pathExists(const std::string& path);
// The names in directory, "." and ".." left out, sorted by bytes.
std::vector<std::string> entryNames(const std::string& directory);
// Takes away or gives back the write permission of path (on Windows its
// read-only attribute); false when that fails.
bool setReadOnly(const std::string& path, bool readOnly);
// True when the process ignores file permissions (root), so tests of
// write-protection by the directory can say why they do not apply.
bool ignoresPermissions();

}  // namespace orvantix::test
