/*
 * Gives a test its own scratch directory and the file operations it needs there, with separate
 * POSIX and Windows code where the systems differ. Construction creates the directory and makes it
 * the working directory; destruction goes back first and then removes the tree. The working
 * directory belongs to the whole process, so objects that overlap must be nested, the inner one
 * ending first. A failed set-up throws, whereas removal ignores errors and leaves behind what it
 * could not delete.
 */
#include "support/temp_directory.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace orvantix::test {

namespace {

namespace fs = std::filesystem;

#ifndef _WIN32

std::string scratchParent() {
    const char* tmp = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the pattern would point at the root directory.
    return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

std::string makeScratchDirectory() {
    std::string pattern = scratchParent() + "/orvantix-test-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so pattern holds the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    // Resolves symbolic links in the parent, so that the path matches what the system reports as
    // the working directory later.
    return fs::canonical(pattern).string();
}

// Empties the directory open as dirFd, depth first, giving every folder full
// owner permissions on the way so that write-protected ones go too. Works
// through descriptors, so trees deeper than the longest path are removed as well.
void emptyDirectory(int dirFd) {
    // closedir also closes the descriptor given to fdopendir, so the listing works on a duplicate
    // and dirFd stays usable for the calls below.
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (dir == nullptr) {
        if (listFd >= 0) ::close(listFd);
        return;
    }
    // All names are gathered before anything is removed, since deleting entries during readdir may
    // or may not change what it returns. It also frees the listing's descriptor before the
    // recursion starts.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const auto& name : names) {
        struct stat st {};
        // Links are not followed: a link to a directory is removed as a link, and its target keeps
        // its contents.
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

#else

// A fresh folder under the system's folder for temporary files, its name
// drawn at random until one is free.
std::string makeScratchDirectory() {
    std::error_code error;
    const fs::path parent = fs::temp_directory_path(error);
    if (error) throw std::system_error(error, "temp_directory_path");
    // The seed only varies the names between runs; a name that is taken anyway is handled by the
    // loop.
    std::mt19937_64 random(static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate = parent / ("orvantix-test-" + std::to_string(random() % 1000000000));
        // A false result without an error means the name exists already, so the next number is
        // tried; a real error would repeat and ends the search at once.
        if (fs::create_directory(candidate, error)) return utf8Of(fs::canonical(candidate));
        if (error) throw std::system_error(error, "create_directory " + utf8Of(candidate));
    }
    throw std::runtime_error("no free name for a scratch directory under " + utf8Of(parent));
}

// Depth first through extended paths, so trees deeper than MAX_PATH go too;
// read-only files and folders are made writable first, which Windows needs
// before it removes them.
void removeWideTree(const std::wstring& path) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((path + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            // Without this the recursion would enter the directory itself again and then its
            // parent.
            if (name == L"." || name == L"..") continue;
            const std::wstring child = path + L"\\" + name;
            ::SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                removeWideTree(child);
            else
                ::DeleteFileW(child.c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::RemoveDirectoryW(path.c_str());
}

// The prefix lifts the length limit but also turns off path clean-up by Windows, so the path must
// be absolute and use backslashes.
void removeTree(const std::string& path) { removeWideTree(L"\\\\?\\" + pathOf(path).wstring()); }

#endif

}  // namespace

#ifndef _WIN32

TemporaryDirectory::TemporaryDirectory() : path_(makeScratchDirectory()) {
    // An open descriptor leads back to the old directory even if that is renamed in the meantime.
    previousDirectory_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previousDirectory_ < 0 || ::chdir(path_.c_str()) != 0) {
        // errno is saved first because the clean-up calls may change it. The directory must be
        // removed here, as no destructor runs for an object whose constructor throws.
        const int error = errno;
        if (previousDirectory_ >= 0) ::close(previousDirectory_);
        removeTree(path_);
        throw std::system_error(error, std::generic_category(), "enter " + path_);
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    // If the way back is gone, the root directory serves, so that the process does not stay in a
    // directory about to be removed.
    if (::fchdir(previousDirectory_) != 0) (void)::chdir("/");
    ::close(previousDirectory_);
    removeTree(path_);
}

#else

TemporaryDirectory::TemporaryDirectory() : path_(makeScratchDirectory()) {
    std::error_code error;
    previousPath_ = utf8Of(fs::current_path(error));
    if (!error) fs::current_path(pathOf(path_), error);
    if (error) {
        removeTree(path_);
        throw std::system_error(error, "enter " + path_);
    }
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code error;
    // Windows does not remove the working directory of a running process, so leaving it has to
    // come first.
    fs::current_path(pathOf(previousPath_), error);
    removeTree(path_);
}

#endif

bool writeFile(const std::string& path, std::string_view bytes) {
    // Binary mode keeps Windows from turning LF into CR LF.
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, and a write error may show only then, so the result is tested
    // after it.
    out.close();
    return !out.fail();
}

std::string readFile(const std::string& path) {
    std::ifstream in(pathOf(path), std::ios::binary);
    // A file that cannot be opened gives an empty string, just like an empty file.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool pathExists(const std::string& path) {
    std::error_code error;
    // Looks at the entry itself, so a link whose target is missing still counts as existing; an
    // error counts as not existing.
    return fs::symlink_status(pathOf(path), error).type() != fs::file_type::not_found &&
           !error;
}

std::vector<std::string> entryNames(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (auto it = fs::directory_iterator(pathOf(directory), error);
         !error && it != fs::directory_iterator(); it.increment(error))
        names.push_back(utf8Of(it->path().filename()));
    // The system lists entries in no fixed order; sorting makes the result comparable. A directory
    // that cannot be opened gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

#ifdef _WIN32
// Keeps drive, colon and backslash: "C:\work" gives "C:\".
std::string rootOf(const std::string& path) { return path.substr(0, 3); }

// An absolute path goes through its extended form, which has no length limit.
bool createDirectory(const std::string& path) {
    std::wstring wide = pathOf(path).wstring();
    if (wide.size() >= 3 && wide[1] == L':' && wide[2] == L'\\') wide = L"\\\\?\\" + wide;
    return ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
}
#else
std::string rootOf(const std::string&) { return "/"; }

bool createDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }
#endif

bool setReadOnly(const std::string& path, bool readOnly) {
    std::error_code error;
    constexpr fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    // Setting removes all three write bits, but clearing gives back only the owner's: mode 0664
    // becomes 0444 and then 0644.
    fs::permissions(pathOf(path), readOnly ? writeBits : fs::perms::owner_write,
                    readOnly ? fs::perm_options::remove : fs::perm_options::add, error);
    return !error;
}

#ifndef _WIN32
bool ignoresPermissions() {
    const TemporaryDirectory scratch;
    // Mode 0500 denies writing even to the owner, so creating a file inside succeeds only for a
    // user such as root. The relative names work because scratch has become the working directory.
    if (::mkdir("locked", 0500) != 0) return false;
    const int fd = ::open("locked/probe", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
#else
// Windows has no permission bits to ignore; its read-only flag binds everyone.
bool ignoresPermissions() { return false; }
#endif

}  // namespace orvantix::test
