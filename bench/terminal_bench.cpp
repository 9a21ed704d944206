// The real program in a pseudo-terminal, read by a terminal emulator: start to
// the first frame, key to finished frame in large directories with the peak
// memory, and the bytes a conversion sends to the terminal.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "platform/console_codes.h"
#include "pty_harness.h"
#include "support/temp_directory.h"

namespace orvantix::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view keyDown = "\x1b[B";
constexpr std::string_view keyEnter = "\r";
constexpr std::string_view keyEscape = "\x1b";
// A key no screen acts on; it ends a pause early.
constexpr std::string_view keyIgnored = "x";
constexpr std::string_view bannerStart = "== ORVANTIX";
constexpr std::string_view menuPrompt = "Please choose a number:";
constexpr std::string_view bytesWritten = " bytes written";
constexpr auto longWait = 60s;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Whether text, from a point inside it, is a run of complete control sequences.
bool onlyCompleteSequences(std::string_view text) {
    while (!text.empty()) {
        if (!text.starts_with(escapes::controlSequenceIntroducer)) return false;
        std::size_t end = escapes::controlSequenceIntroducer.size();
        while (end < text.size() && (text[end] < 0x40 || text[end] > 0x7E)) ++end;
        if (end == text.size()) return false;
        text.remove_prefix(end + 1);
    }
    return true;
}

// A frame has been received whole once its cells are closed by the auto-wrap
// switch and nothing but whole cursor sequences follows it.
bool frameFinishedAfter(const test::PtyProgram& program, std::size_t from) {
    const std::string_view received = std::string_view(program.output()).substr(from);
    const std::size_t cellsEnd = received.rfind(escapes::autoWrapOn);
    if (cellsEnd == std::string_view::npos) return false;
    return onlyCompleteSequences(received.substr(cellsEnd + escapes::autoWrapOn.size()));
}

bool waitForFrame(test::PtyProgram& program, std::size_t from) {
    return program.waitFor([&] { return frameFinishedAfter(program, from); }, longWait);
}

// The largest resident size the program has had so far, in KiB; 0 when unknown.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

bool screenShows(const test::PtyProgram& program, std::string_view text) {
    for (int row = 1; row <= program.screen().rows(); ++row)
        if (program.rowText(row).find(text) != std::string::npos) return true;
    return false;
}

test::PtyOptions optionsIn(const std::string& directory) {
    test::PtyOptions options;
    options.workingDirectory = directory;
    return options;
}

bool startedBrowser(test::PtyProgram& program) {
    return program.started() && program.waitForText(1, bannerStart, longWait) &&
           program.waitForRawMode(longWait) && waitForFrame(program, 0);
}

void endProgram(test::PtyProgram& program) {
    program.send(keyEscape);
    (void)program.waitForExit(longWait);
}

// From the fork of the program to the last byte of its first frame, in a
// directory of the given size; the figure includes the harness's own start.
void startToFirstFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, Storage::disk);
    std::vector<double> samples;
    std::size_t firstFrameBytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        test::PtyProgram program(optionsIn(directory));
        const bool shown = program.started() && waitForFrame(program, 0);
        const auto shownAt = Clock::now();
        if (!failUnless(state, shown && program.rowText(1).find(bannerStart) != std::string::npos,
                        "no first frame"))
            break;
        firstFrameBytes = program.output().size();
        samples.push_back(millisecondsBetween(start, shownAt));
        state.SetIterationTime(samples.back() / 1000.0);
        state.PauseTiming();
        (void)program.waitForRawMode(longWait);
        endProgram(program);
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(samples);
    state.counters["frame_bytes"] = static_cast<double>(firstFrameBytes);
    state.SetComplexityN(state.range(0));
}

// Down walks the highlight through the list; each sample runs from writing
// the key to the last byte of the frame it causes.
void keyToFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, Storage::disk);
    test::PtyProgram program(optionsIn(directory));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    std::vector<double> samples;
    std::size_t frameBytes = 0;
    for (auto _ : state) {
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(keyDown);
        const bool shown = waitForFrame(program, before);
        const auto shownAt = Clock::now();
        if (!failUnless(state, shown, "no frame after Down")) break;
        frameBytes += program.output().size() - before;
        samples.push_back(millisecondsBetween(sent, shownAt));
        state.SetIterationTime(samples.back() / 1000.0);
    }
    state.counters["median_ms"] = median(samples);
    state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB(program.pid())) / 1024.0;
    state.counters["bytes_per_frame"] =
        samples.empty() ? 0.0
                        : static_cast<double>(frameBytes) / static_cast<double>(samples.size());
    state.SetComplexityN(state.range(0));
    endProgram(program);
}

// The largest picture alone in a directory: ".", ".." and picture.bmp, so two
// Downs and Enter reach the menu; after each conversion the browser comes
// back with the picture still highlighted, and Enter opens the menu again.
void conversionTraffic(benchmark::State& state) {
    const auto format = static_cast<char>('0' + state.range(0));
    const auto scratch = enterScratch(Storage::disk);
    if (!failUnless(state,
                    test::writeFile("picture.bmp", pictureBytes(largestWidth, largestHeight)),
                    "cannot write the picture"))
        return;
    test::PtyProgram program(optionsIn(scratch->path()));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    program.send(std::string(keyDown) + std::string(keyDown));
    std::vector<double> byteSamples;
    std::vector<double> frameSamples;
    for (auto _ : state) {
        program.send(keyEnter);
        const bool menuShown = program.waitFor(
            [&] { return screenShows(program, menuPrompt) && frameFinishedAfter(program, 0); },
            longWait);
        if (!failUnless(state, menuShown, "no menu")) break;
        program.settle(20ms);
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(std::string(1, format));
        const bool done = program.waitFor(
            [&] {
                return program.rowText(18).find(bytesWritten) != std::string::npos &&
                       frameFinishedAfter(program, before);
            },
            longWait);
        const auto doneAt = Clock::now();
        if (!failUnless(state, done, "no result screen; row 16 is '" + program.rowText(16) + "'"))
            break;
        const std::string_view sentToTerminal = std::string_view(program.output()).substr(before);
        byteSamples.push_back(static_cast<double>(sentToTerminal.size()));
        std::size_t frames = 0;
        for (std::size_t at = sentToTerminal.find(escapes::autoWrapOn);
             at != std::string_view::npos; at = sentToTerminal.find(escapes::autoWrapOn, at + 1))
            ++frames;
        frameSamples.push_back(static_cast<double>(frames));
        state.SetIterationTime(millisecondsBetween(sent, doneAt) / 1000.0);
        // Ends the closing pause and waits for the browser.
        const std::size_t resultEnd = program.output().size();
        program.send(keyIgnored);
        if (!failUnless(state,
                        program.waitForText(2, "Choose sourcefile", longWait) &&
                            waitForFrame(program, resultEnd),
                        "no browser after the result"))
            break;
    }
    state.counters["median_bytes"] = median(byteSamples);
    state.counters["median_frames"] = median(frameSamples);
    endProgram(program);
}

}  // namespace

BENCHMARK(startToFirstFrame)
    ->ArgName("entries")
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(keyToFrame)
    ->ArgName("entries")
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(40)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(conversionTraffic)
    ->ArgName("format")
    ->DenseRange(1, 3)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace orvantix::bench
