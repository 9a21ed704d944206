// The conversion of the largest picture: the core beside the limit program
// (the same file made the shortest way), and the whole run on the console
// model beside the core. Each pair is taken in turn, so the ratio holds on a
// busy machine too.

#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "conversion_steps.h"
#include "limit_conversion.h"
#include "support/temp_directory.h"

namespace orvantix::bench {

namespace {

struct Setting {
    int format;
    PictureKind kind;
    Storage storage;
};

std::size_t sizeOnDisk(const std::string& name) {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 ? static_cast<std::size_t>(st.st_size) : 0;
}

// The limit conversion is given the same pictureName, so the scratch directory has to be entered
// before this is called.
bool writePicture(benchmark::State& state, PictureKind kind) {
    return failUnless(state,
                      test::writeFile(pictureName, pictureBytes(largestWidth, largestHeight, kind)),
                      "cannot write the picture");
}

// Both make the same file; the program's must be the limit's byte for byte.
// The limit's file, of limitSize bytes, is the one in place; the program
// writes its own over it once more.
bool sameTables(benchmark::State& state, int format, std::size_t limitSize) {
    // Read before convertCore runs, because both programs write to the same name and the limit's
    // bytes would be gone afterwards.
    const std::string limitTable = test::readFile(dataFileName(format));
    (void)convertCore(format);
    const std::string table = test::readFile(dataFileName(format));
    // Two empty strings would compare equal, so an empty table is refused separately.
    return failUnless(state, limitSize != 0 && !table.empty() && table == limitTable,
                      "the data file differs from the limit program's");
}

void coreBesideLimit(benchmark::State& state, Setting setting) {
    // Held by name until the function returns: the picture and the tables lie in this directory,
    // and a temporary would be destroyed at once.
    const auto scratch = enterScratch(setting.storage);
    if (!writePicture(state, setting.kind)) return;
    std::vector<double> core;
    std::vector<double> limit;
    std::uint32_t count = 0;
    std::size_t limitSize = 0;
    // The limit runs second in each turn, so its file is the one in place after the loop, as
    // sameTables requires.
    for (auto _ : state) {
        std::int64_t start = monotonicNs();
        count = convertCore(setting.format);
        core.push_back(millisecondsSince(start));
        start = monotonicNs();
        limitSize = convertAtTheLimit(pictureName, setting.format, fixtureStamp());
        benchmark::DoNotOptimize(limitSize);
        limit.push_back(millisecondsSince(start));
        // Only the program's own conversion counts as benchmark time, turned from milliseconds
        // into seconds; the limit's times reach the report through reportPaired.
        state.SetIterationTime(core.back() / 1000.0);
    }
    // The || stops at the first failure, so the tables are compared only when the core has
    // reported a byte count.
    if (!failUnless(state, count != 0, "the data file was not written") ||
        !sameTables(state, setting.format, limitSize))
        return;
    reportPaired(state, core, limit);
    state.counters["file_bytes"] = static_cast<double>(sizeOnDisk(dataFileName(setting.format)));
    state.counters["byte_count"] = count;
}

void runBesideCore(benchmark::State& state, Setting setting) {
    const auto scratch = enterScratch(setting.storage);
    if (!writePicture(state, setting.kind)) return;
    ConsoleModelRun run;
    std::vector<double> onModel;
    std::vector<double> core;
    std::uint32_t shown = 0;
    for (auto _ : state) {
        std::int64_t start = monotonicNs();
        shown = run.convert(setting.format);
        onModel.push_back(millisecondsSince(start));
        start = monotonicNs();
        // The core is the reference here, while coreBesideLimit measures it as the figure, so this
        // ratio shows what the run on the console model adds to it.
        benchmark::DoNotOptimize(convertCore(setting.format));
        core.push_back(millisecondsSince(start));
        state.SetIterationTime(onModel.back() / 1000.0);
    }
    if (!failUnless(state, shown != 0, "no byte count on the result screen")) return;
    reportPaired(state, onModel, core);
}

// Registers the benchmarks during static initialisation. Two storages, two kinds and three formats
// give 12 of them, named like conversion_core/memory/random/format1, and the second loop adds 3
// more. The iteration counts are fixed, so the number of samples behind the quartiles is known
// beforehand.
const bool registered = [] {
    for (const Storage storage : {Storage::memory, Storage::disk}) {
        for (const PictureKind kind : {PictureKind::random, PictureKind::smooth}) {
            for (const int format : {1, 2, 3}) {
                const std::string name = "conversion_core/" + storageName(storage) + "/" +
                                         pictureKindName(kind) + "/format" + std::to_string(format);
                benchmark::RegisterBenchmark(name.c_str(), coreBesideLimit,
                                             Setting{format, kind, storage})
                    ->Iterations(storage == Storage::memory ? 300 : 60)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    for (const int format : {1, 2, 3}) {
        // The storage and kind are written out in the name, so they have to be changed together
        // with the Setting below.
        const std::string name =
            "conversion_run_console_model/memory/random/format" + std::to_string(format);
        benchmark::RegisterBenchmark(name.c_str(), runBesideCore,
                                     Setting{format, PictureKind::random, Storage::memory})
            ->Iterations(300)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
