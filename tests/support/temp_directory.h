#pragma once
// A scratch directory for tests that touch the file system: made fresh under
// $TMPDIR (or /tmp), entered on construction, left and removed with everything
// in it on destruction, write-protected folders and files included.

#include <string>
#include <string_view>
#include <vector>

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
    int previousDirectory_ = -1;  // descriptor to return to
};

// Writes bytes to path, replacing any file there; false when that fails.
bool writeFile(const std::string& path, std::string_view bytes);
// The whole content of path; "" when it cannot be read.
std::string readFile(const std::string& path);
// Whether anything (even a dangling link) exists at path.
bool pathExists(const std::string& path);
// The names in directory, "." and ".." left out, sorted by bytes.
std::vector<std::string> entryNames(const std::string& directory);
// True when the process ignores file permissions (root), so tests of
// write-protection by the directory can say why they do not apply.
bool ignoresPermissions();

}  // namespace orvantix::test
