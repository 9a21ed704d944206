#include "support/temp_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace orvantix::test {

namespace {

namespace fs = std::filesystem;

std::string scratchParent() {
    const char* tmp = std::getenv("TMPDIR");
    return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

std::string makeScratchDirectory() {
    std::string pattern = scratchParent() + "/orvantix-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return fs::canonical(pattern).string();
}

// Removes path and everything below it, first giving every folder on the way
// full owner permissions so that write-protected ones can be emptied too.
void removeTree(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec) return;
    if (fs::is_directory(status)) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
        std::vector<fs::path> children;
        for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
            children.push_back(it->path());
        for (const auto& child : children) removeTree(child);
    }
    fs::remove(path, ec);
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() : path_(makeScratchDirectory()) {
    previousDirectory_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previousDirectory_ < 0 || ::chdir(path_.c_str()) != 0) {
        const int error = errno;
        if (previousDirectory_ >= 0) ::close(previousDirectory_);
        removeTree(path_);
        throw std::system_error(error, std::generic_category(), "enter " + path_);
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    if (::fchdir(previousDirectory_) != 0) (void)::chdir("/");
    ::close(previousDirectory_);
    removeTree(path_);
}

bool writeFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool pathExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entryNames(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool ignoresPermissions() {
    const TemporaryDirectory scratch;
    if (::mkdir("locked", 0500) != 0) return false;
    const int fd = ::open("locked/probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

}  // namespace orvantix::test
