// The real program in a pseudo-terminal, read by a terminal emulator: start to
// the first frame, key to finished frame in large directories with the peak
// memory, and the bytes a conversion sends to the terminal.

#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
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

bool screenShows(const test::PtyProgram& program, std::string_view text) {
    for (int row = 1; row <= program.screen().rows(); ++row)
        if (program.rowText(row).find(text) != std::string::npos) return true;
    return false;
}

// Whether the program is blocked waiting for a key: in poll on its two
// descriptors (the wake-up pipe and the terminal). Waiting for room in the
// terminal's output polls one descriptor and does not count.
bool waitingForKey(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string descriptors;
    std::string count;
    if (!(file >> number >> descriptors >> count)) return false;
#ifdef SYS_poll
    const bool polling = number == SYS_poll || number == SYS_ppoll;
#else
    const bool polling = number == SYS_ppoll;
#endif
    return polling && std::stol(count, nullptr, 16) >= 2;
}

// Reads what the program sends after output offset from until it has drawn a
// frame that shows what is expected and waits for a key with nothing more on
// the way, and returns when its last byte came. During long work the program
// also shows frames that are not finished yet; only the last one before the
// wait counts.
std::optional<Clock::time_point> finishedFrame(test::PtyProgram& program, std::size_t from,
                                               const std::function<bool()>& expected = {}) {
    std::size_t seen = program.output().size();
    Clock::time_point lastByte = Clock::now();
    const bool finished = program.waitFor(
        [&] {
            const std::size_t size = program.output().size();
            if (size != seen) {
                seen = size;
                lastByte = Clock::now();
                return false;
            }
            return size > from && frameFinishedAfter(program, from) && (!expected || expected()) &&
                   waitingForKey(program.pid());
        },
        longWait);
    if (!finished) return std::nullopt;
    return lastByte;
}

// The largest resident size the program has had so far, in KiB; 0 when unknown.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

test::PtyOptions optionsIn(const std::string& directory) {
    test::PtyOptions options;
    options.workingDirectory = directory;
    return options;
}

// In the largest directories the 16-bit entry count wraps and the list runs
// past the screen, so only a finished frame is asked for here.
bool startedBrowser(test::PtyProgram& program) {
    return program.started() && program.waitForRawMode(longWait) &&
           finishedFrame(program, 0).has_value();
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
        const auto shownAt = program.started() ? finishedFrame(program, 0) : std::nullopt;
        if (!failUnless(state, shownAt && program.rowText(1).find(bannerStart) != std::string::npos,
                        "no first frame"))
            break;
        firstFrameBytes = program.output().size();
        samples.push_back(millisecondsBetween(start, *shownAt));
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
// the key to the last byte of the frame it causes. With changed set the
// directory changes before every key, so each redraw has to read it afresh.
void keyToFrame(benchmark::State& state, bool changed) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, Storage::disk);
    waitUntilSettled(directory);
    test::PtyProgram program(optionsIn(directory));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    std::vector<double> samples;
    std::size_t frameBytes = 0;
    for (auto _ : state) {
        if (changed) touchDirectory(directory);
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(keyDown);
        const auto shownAt = finishedFrame(program, before);
        if (!failUnless(state, shownAt.has_value(), "no frame after Down")) break;
        frameBytes += program.output().size() - before;
        samples.push_back(millisecondsBetween(sent, *shownAt));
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
        const std::size_t browserEnd = program.output().size();
        program.send(keyEnter);
        if (!failUnless(
                state,
                finishedFrame(program, browserEnd, [&] { return screenShows(program, menuPrompt); })
                    .has_value(),
                "no menu"))
            break;
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(std::string(1, format));
        const auto doneAt = finishedFrame(program, before, [&] {
            return program.rowText(18).find(bytesWritten) != std::string::npos;
        });
        if (!failUnless(state, doneAt.has_value(),
                        "no result screen; row 16 is '" + program.rowText(16) + "'"))
            break;
        const std::string_view sentToTerminal = std::string_view(program.output()).substr(before);
        byteSamples.push_back(static_cast<double>(sentToTerminal.size()));
        std::size_t frames = 0;
        for (std::size_t at = sentToTerminal.find(escapes::autoWrapOn);
             at != std::string_view::npos; at = sentToTerminal.find(escapes::autoWrapOn, at + 1))
            ++frames;
        frameSamples.push_back(static_cast<double>(frames));
        state.SetIterationTime(millisecondsBetween(sent, *doneAt) / 1000.0);
        // Ends the closing pause and waits for the browser.
        const std::size_t resultEnd = program.output().size();
        program.send(keyIgnored);
        const auto browserShown = finishedFrame(program, resultEnd, [&] {
            return program.rowText(2).find("Choose sourcefile") != std::string::npos;
        });
        if (!failUnless(state, browserShown.has_value(), "no browser after the result")) break;
    }
    state.counters["median_bytes"] = median(byteSamples);
    state.counters["median_frames"] = median(frameSamples);
    endProgram(program);
}

BENCHMARK(startToFirstFrame)
    ->ArgName("entries")
    ->Arg(20)
    ->Arg(1000)
    ->Arg(10000)
    ->Iterations(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
const bool keyToFrameRegistered = [] {
    for (const bool changed : {false, true}) {
        benchmark::RegisterBenchmark(changed ? "keyToFrame/changed" : "keyToFrame/settled",
                                     keyToFrame, changed)
            ->ArgName("entries")
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(100000)
            ->Iterations(40)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();
BENCHMARK(conversionTraffic)
    ->ArgName("format")
    ->DenseRange(1, 3)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

}  // namespace orvantix::bench
