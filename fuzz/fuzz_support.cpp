/*
 * Gives a fuzz target files of its own, a way to stop with a message, and choices that repeat for
 * the same seed. createPrivateDirectory has to run before anything is written under
 * privateDirectory, because writeWholeFile creates a file but not the directory around it. It also
 * registers the removal at exit. Failures in reading, writing and listing end in fail, which
 * aborts, while the clean-up steps pass over theirs and carry on.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace orvantix::fuzz {

namespace {

std::vector<std::string> namesIn(const std::string& directory) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) fail("cannot list " + directory + ": " + std::strerror(errno));
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    // readdir promises no order, so without the sort the same files could give different lists.
    std::sort(names.begin(), names.end());
    return names;
}

// Removes only what unlink can remove: a subdirectory stays, and the rmdir that follows in the
// callers then fails without notice. A directory that cannot be opened is left alone.
void emptyDirectory(const std::string& directory) {
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") ::unlink((directory + "/" + name).c_str());
    }
    ::closedir(dir);
}

std::string temporaryBase() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; used as it is, it would put the directories at the root of
    // the file system.
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

constexpr std::string_view directoryPrefix = "orvantix-fuzz-";

// A crash ends the process without its exit handlers, so a crashed run leaves
// its directory behind; the next run removes those whose process is gone.
void removeDirectoriesOfEndedProcesses() {
    const std::string base = temporaryBase();
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) return;
    // The paths are collected first and removed after closedir, so nothing disappears from the
    // directory while readdir walks it.
    std::vector<std::string> ended;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, directoryPrefix.size()) != directoryPrefix) continue;
        const std::string_view digits = name.substr(directoryPrefix.size());
        // The rest of the name must be digits alone, since strtol would read 12 out of "12a" and
        // so test the wrong process.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const long pid = std::strtol(std::string(digits).c_str(), nullptr, 10);
        // Signal 0 is not delivered, it only asks whether the process exists. ESRCH alone means it
        // is gone; EPERM means it runs under another user, so its directory must stay.
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            ended.push_back(base + "/" + std::string(name));
    }
    ::closedir(dir);
    for (const std::string& path : ended) {
        emptyDirectory(path);
        ::rmdir(path.c_str());
    }
}

void removePrivateDirectory() {
    const std::string directory = privateDirectory();
    emptyDirectory(directory);
    ::rmdir(directory.c_str());
}

}  // namespace

std::string privateDirectory() {
    return temporaryBase() + "/" + std::string(directoryPrefix) + std::to_string(::getpid());
}

void createPrivateDirectory() {
    removeDirectoriesOfEndedProcesses();
    const std::string directory = privateDirectory();
    emptyDirectory(directory);
    // EEXIST is the normal result when an earlier process had this id, because emptyDirectory
    // removes the files but not the directory.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create " + directory + ": " + std::strerror(errno));
    std::atexit(removePrivateDirectory);
}

void writeWholeFile(const std::string& name, std::string_view bytes) {
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create " + name + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than offered, so each round goes on from done. Empty input
        // skips the loop and leaves an empty file.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) fail("cannot write " + name + ": " + std::strerror(errno));
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close.
    if (::close(fd) != 0) fail("cannot close " + name + ": " + std::strerror(errno));
}

std::string readWholeFile(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot open " + name + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) fail("cannot read " + name + ": " + std::strerror(errno));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string listDirectory(const std::string& directory) {
    std::string list;
    for (const std::string& name : namesIn(directory)) list += (list.empty() ? "" : " ") + name;
    return list;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "\nPROPERTY FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

std::uint64_t nextChoice(Choices& choices) {
    std::uint64_t z = (choices.state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t choose(Choices& choices, std::uint64_t bound) {
    // A bound of 0 draws nothing, so the sequence does not advance.
    return bound == 0 ? 0 : nextChoice(choices) % bound;
}

std::uint64_t fnv1a(std::string_view data) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and change
    // the hash.
    for (const char c : data) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash;
}

}  // namespace orvantix::fuzz
