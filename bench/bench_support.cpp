#include "bench_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/core/directory_lister.h"
#include "platform/posix/memory_settings.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"

extern char** environ;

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

// The sub-directory's bitmaps: a few small ones, or as many as the
// directory's own, each a link to the file of its name there, so that they
// take no room.
bool fillSubdirectory(int dirFd, const std::string& path, std::size_t count, NameLength length,
                      SubdirectorySize size, const std::string& header) {
    const std::string album = path + "/" + smallSubdirectory;
    if (::mkdir(album.c_str(), 0755) != 0 && errno != EEXIST) return false;
    const int albumFd = ::open(album.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (albumFd < 0) return false;
    bool ok = true;
    if (size == SubdirectorySize::small) {
        for (std::size_t i = 0; i < smallSubdirectoryBitmaps && ok; ++i)
            ok = writeSmallFile(albumFd, bitmapEntryName(i), header);
    } else {
        for (std::size_t i = 0; i < count && ok; ++i) {
            const std::string name = bitmapEntryName(i, length);
            ok = ::linkat(dirFd, name.c_str(), albumFd, name.c_str(), 0) == 0 || errno == EEXIST;
        }
    }
    ::close(albumFd);
    return ok;
}

bool fillDirectory(const std::string& path, std::size_t count, NameLength length,
                   SubdirectorySize size) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return false;
    const int dirFd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return false;
    const std::string header = test::bitmapHeader(largestWidth, largestHeight, 24);
    bool ok = true;
    for (std::size_t i = 0; i < count && ok; ++i)
        ok = writeSmallFile(dirFd, bitmapEntryName(i, length), header);
    ok = ok && fillSubdirectory(dirFd, path, count, length, size, header);
    ::close(dirFd);
    return ok;
}

std::int64_t nanosecondsOf(const timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double part = at - static_cast<double>(below);
    return sorted[below] * (1 - part) + sorted[above] * part;
}

// The benchmarks run with the allocator settings the program starts with.
const bool memoryKept = [] {
    keepFreedMemoryForReuse();
    return true;
}();

}  // namespace

std::string storageName(Storage storage) { return storage == Storage::disk ? "disk" : "memory"; }

std::unique_ptr<test::TemporaryDirectory> enterScratch(Storage storage) {
    return makeScratch(storage);
}

std::string pictureKindName(PictureKind kind) {
    return kind == PictureKind::random ? "random" : "smooth";
}

// The gradient runs red up the rows and green across them; green keeps six
// bits, so four neighbours in a row share a colour.
std::string pictureBytes(int width, int height, PictureKind kind) {
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (kind == PictureKind::random)
        return test::buildBitmap24(width, height, test::randomPixels(20240307, count));
    std::vector<test::Rgb> pixels;
    pixels.reserve(count);
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(test::Rgb{static_cast<std::uint8_t>(row * 255 / std::max(height, 1)),
                                       static_cast<std::uint8_t>(column * 255 / std::max(width, 1)),
                                       96});
    return test::buildBitmap24(width, height, pixels);
}

// A multiplicative step through the numbers scatters them, so the names are
// far from sorted in creation order as well.
std::string bitmapEntryName(std::size_t i, NameLength length) {
    char name[80];
    const unsigned long scattered = (static_cast<unsigned long>(i) * 2654435761UL) % 1000003UL;
    std::snprintf(name, sizeof name,
                  length == NameLength::usual
                      ? "picture-%07lu.bmp"
                      : "summer-holiday-at-the-seaside-with-all-the-family%07lu.bmp",
                  scattered);
    return name;
}

const std::string& directoryOfBitmaps(std::size_t count, NameLength length, SubdirectorySize size) {
    static std::map<std::tuple<std::size_t, NameLength, SubdirectorySize>, std::string> made;
    std::string& path = made[{count, length, size}];
    if (path.empty()) {
        const std::string name = std::string(scratchParent(Storage::disk)) + "/entries-" +
                                 std::to_string(count) +
                                 (length == NameLength::usual ? "" : "-long60") +
                                 (size == SubdirectorySize::small ? "" : "-in-large");
        const std::string ready = name + ".ready";
        struct stat st {};
        if (::stat(ready.c_str(), &st) != 0) {
            if (fillDirectory(name, count, length, size))
                (void)test::writeFile(ready, "");
            else
                std::fprintf(stderr, "cannot fill %s\n", name.c_str());
        }
        char* resolved = ::realpath(name.c_str(), nullptr);
        path = resolved != nullptr ? resolved : name;
        std::free(resolved);
    }
    return path;
}

void waitUntilSettled(const std::string& directory) {
    struct stat st {};
    if (::stat(directory.c_str(), &st) != 0) return;
    const std::int64_t changed = std::max(nanosecondsOf(st.st_mtim), nanosecondsOf(st.st_ctim));
    const auto settled = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(changed) +
            std::chrono::milliseconds(DirectoryLister::defaultSettledAfterMs + 100)));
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

std::int64_t monotonicNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return nanosecondsOf(now);
}

double millisecondsSince(std::int64_t startNs) {
    return static_cast<double>(monotonicNs() - startNs) / 1e6;
}

double readAndSortMs(const std::string& directory) {
    const std::int64_t start = monotonicNs();
    dirent** list = nullptr;
    const int count = ::scandir(directory.c_str(), &list, nullptr, nullptr);
    if (count < 0) return 0;
    std::sort(list, list + count, [](const dirent* a, const dirent* b) {
        return ::strcasecmp(a->d_name, b->d_name) < 0;
    });
    const double ms = millisecondsSince(start);
    benchmark::DoNotOptimize(list[0]);
    for (int i = 0; i < count; ++i) std::free(list[i]);
    std::free(list);
    return ms;
}

double listUnsortedMs(const std::string& directory) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "ls";
    char option[] = "-f";
    std::string where = directory;
    char* arguments[] = {program, option, where.data(), nullptr};
    const std::int64_t start = monotonicNs();
    pid_t pid = 0;
    const int failed = ::posix_spawnp(&pid, "ls", &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return 0;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return millisecondsSince(start);
}

Spread spreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return Spread{quantile(samples, 0.5), quantile(samples, 0.25), quantile(samples, 0.75)};
}

void reportSpread(benchmark::State& state, const std::string& name,
                  const std::vector<double>& samples) {
    const Spread spread = spreadOf(samples);
    state.counters[name] = spread.median;
    state.counters[name + "_q1"] = spread.low;
    state.counters[name + "_q3"] = spread.high;
}

void reportPaired(benchmark::State& state, const std::vector<double>& figureMs,
                  const std::vector<double>& referenceMs) {
    reportSpread(state, "ms", figureMs);
    reportSpread(state, "ref_ms", referenceMs);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(figureMs.size(), referenceMs.size()); ++i)
        if (referenceMs[i] > 0) ratios.push_back(figureMs[i] / referenceMs[i]);
    reportSpread(state, "ratio", ratios);
}

}  // namespace orvantix::bench
