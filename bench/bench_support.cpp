#include "bench_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <utility>

#include "platform/directory_lister.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"

namespace orvantix::bench {

namespace {

const char* scratchParent(Storage storage) {
    return storage == Storage::disk ? ORVANTIX_BENCH_DISK_DIR : ORVANTIX_BENCH_MEMORY_DIR;
}

// The temporary directory helper takes its parent from TMPDIR; the previous
// value is put back so nothing else sees the change.
std::unique_ptr<test::TemporaryDirectory> makeScratch(Storage storage) {
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", scratchParent(storage), 1);
    auto scratch = std::make_unique<test::TemporaryDirectory>();
    if (previous != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    return scratch;
}

bool writeSmallFile(int dirFd, const std::string& name, const std::string& bytes) {
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return ::close(fd) == 0 && written;
}

// Made directories stay entered by nobody: the scratch helper enters its
// directory, so the previous working directory is restored right after.
struct KeptDirectory {
    std::unique_ptr<test::TemporaryDirectory> scratch;
};

}  // namespace

std::string storageName(Storage storage) { return storage == Storage::disk ? "disk" : "memory"; }

std::unique_ptr<test::TemporaryDirectory> enterScratch(Storage storage) {
    return makeScratch(storage);
}

std::string pictureBytes(int width, int height, std::size_t paletteSize) {
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    return test::buildBitmap24(width, height, test::randomPixels(20240307, count, paletteSize));
}

// A multiplicative step through the numbers scatters them, so the names are
// far from sorted in creation order as well.
std::string bitmapEntryName(std::size_t i) {
    char name[40];
    const unsigned long scattered = (static_cast<unsigned long>(i) * 2654435761UL) % 1000003UL;
    std::snprintf(name, sizeof name, "picture-%07lu.bmp", scattered);
    return name;
}

const std::string& directoryOfBitmaps(std::size_t count, Storage storage) {
    static std::map<std::pair<std::size_t, Storage>, KeptDirectory> made;
    auto& kept = made[{count, storage}];
    if (!kept.scratch) {
        const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        kept.scratch = makeScratch(storage);
        const int dirFd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string header = test::bitmapHeader(largestWidth, largestHeight, 24);
        for (std::size_t i = 0; i < count; ++i) {
            if (!writeSmallFile(dirFd, bitmapEntryName(i), header)) {
                std::fprintf(stderr, "cannot write %s in %s\n", bitmapEntryName(i).c_str(),
                             kept.scratch->path().c_str());
                break;
            }
        }
        ::close(dirFd);
        if (previous >= 0) {
            (void)::fchdir(previous);
            ::close(previous);
        }
    }
    return kept.scratch->path();
}

void waitUntilSettled(const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) return;
    const auto changed = std::max(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec),
        std::chrono::seconds(st.st_ctim.tv_sec) + std::chrono::nanoseconds(st.st_ctim.tv_nsec));
    const auto settled = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            changed + std::chrono::milliseconds(DirectoryLister::defaultSettledAfterMs + 100)));
    std::this_thread::sleep_until(settled);
}

void touchDirectory(const std::string& directory) {
    const std::string mark = directory + "/.bench-touch";
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
    ::unlink(mark.c_str());
}

bool failUnless(benchmark::State& state, bool ok, const std::string& what) {
    if (!ok) state.SkipWithError(what.c_str());
    return ok;
}

}  // namespace orvantix::bench
