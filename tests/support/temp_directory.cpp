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

// Empties the directory open as dirFd, depth first, giving every folder full
// owner permissions on the way so that write-protected ones go too. Works
// through descriptors, so trees deeper than the longest path are removed as well.
void emptyDirectory(int dirFd) {
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            (void)::fchmodat(dirFd, name.c_str(), 0700, 0);
            const int sub =
                ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0) {
                emptyDirectory(sub);
                ::close(sub);
            }
        }
        (void)::unlinkat(dirFd, name.c_str(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
    }
}

void removeTree(const std::string& path) {
    (void)::chmod(path.c_str(), 0700);
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        emptyDirectory(fd);
        ::close(fd);
    }
    (void)::rmdir(path.c_str());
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
