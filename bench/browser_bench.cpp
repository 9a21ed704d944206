// The browser on the console model: one key's full redraw (count, list, probes,
// status line) in directories of growing size, without a terminal, beside a
// scandir and sort of the same directory.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/scripted_device.h"
#include "shell/file_browser.h"
#include "shell/program_state.h"
#include "support/program_fixture.h"
#include "support/real_system.h"

namespace orvantix::bench {

namespace {

// Each call draws the browser once and reads the Esc that was typed for it.
// The highlight walks down the list, so the window moves with every redraw as
// it would under a held Down key. With changed set the directory changes
// before every redraw, which then has to read it afresh.
void browserRedraw(benchmark::State& state, bool changed) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count);
    if (!failUnless(state, ::chdir(directory.c_str()) == 0, "cannot enter " + directory)) return;
    waitUntilSettled(directory);
    ScriptedDevice device;
    ConsoleScreen screen(device);
    ProgramState program(screen, test::realSystem(), test::fixtureTime);
    program.bitmapFileNumber = program.files.freeFileNumber();
    std::uint16_t highlight = 1;
    std::vector<double> redraws;
    std::vector<double> references;
    for (auto _ : state) {
        if (changed) touchDirectory(directory);
        program.selectedIndex = highlight;
        device.type(keys::escape);
        const std::int64_t start = monotonicNs();
        benchmark::DoNotOptimize(chooseSourceFile(program));
        redraws.push_back(millisecondsSince(start));
        references.push_back(readAndSortMs(directory));
        state.SetIterationTime(redraws.back() / 1000.0);
        highlight = static_cast<std::uint16_t>(highlight % std::min<std::size_t>(count, 1000) + 1);
    }
    // With ".", ".." and the sub-directory; the browser lists at most 65,535 entries.
    const auto expected = static_cast<std::uint16_t>(std::min<std::size_t>(count + 3, 65535));
    if (!failUnless(state, program.entryCount == expected,
                    "counted " + std::to_string(program.entryCount) + " entries"))
        return;
    reportPaired(state, redraws, references);
}

const bool registered = [] {
    for (const bool changed : {false, true}) {
        const std::string name =
            std::string("browser_redraw_console_model/") + (changed ? "changed" : "settled");
        for (const int entries : {1000, 10000, 100000}) {
            benchmark::RegisterBenchmark(name.c_str(), browserRedraw, changed)
                ->ArgName("entries")
                ->Arg(entries)
                ->Iterations(entries == 100000 ? 20 : 60)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
