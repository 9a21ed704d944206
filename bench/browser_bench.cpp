// The browser on the console model: one key's full redraw (count, list, probes,
// status line) in directories of growing size, without a terminal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "bench_support.h"
#include "platform/console_codes.h"
#include "platform/console_screen.h"
#include "platform/scripted_device.h"
#include "shell/file_browser.h"
#include "shell/program_state.h"
#include "support/program_fixture.h"

namespace orvantix::bench {

namespace {

// Each call draws the browser once and reads the Esc that was typed for it.
// The highlight walks down the list, so the window moves with every redraw as
// it would under a held Down key. With changed set the directory changes
// before every redraw, which then has to read it afresh.
void browserRedraw(benchmark::State& state, Storage storage, bool changed) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, storage);
    if (!failUnless(state, ::chdir(directory.c_str()) == 0, "cannot enter " + directory)) return;
    waitUntilSettled(directory);
    ScriptedDevice device;
    ConsoleScreen screen(device);
    ProgramState program(screen, test::fixtureTime);
    program.bitmapFileNumber = program.files.freeFileNumber();
    std::uint16_t highlight = 1;
    for (auto _ : state) {
        if (changed) {
            state.PauseTiming();
            touchDirectory(directory);
            state.ResumeTiming();
        }
        program.selectedIndex = highlight;
        device.type(keys::escape);
        benchmark::DoNotOptimize(chooseSourceFile(program));
        highlight = static_cast<std::uint16_t>(highlight % std::min<std::size_t>(count, 1000) + 1);
    }
    // With "." and ".."; the browser lists at most 65,535 entries.
    const auto expected = static_cast<std::uint16_t>(std::min<std::size_t>(count + 2, 65535));
    if (!failUnless(state, program.entryCount == expected,
                    "counted " + std::to_string(program.entryCount) + " entries"))
        return;
    state.SetComplexityN(state.range(0));
    state.SetLabel(std::to_string(program.entryCount) + " entries counted");
}

const bool registered = [] {
    for (const Storage storage : {Storage::disk, Storage::memory}) {
        for (const bool changed : {false, true}) {
            const std::string name = "browser_redraw_console_model/" + storageName(storage) +
                                     (changed ? "/changed" : "/settled");
            benchmark::RegisterBenchmark(name.c_str(), browserRedraw, storage, changed)
                ->ArgName("entries")
                ->RangeMultiplier(10)
                ->Range(100, 100000)
                ->Unit(benchmark::kMillisecond)
                ->Complexity(benchmark::oNLogN);
        }
    }
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
