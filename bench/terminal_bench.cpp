// The real program in a pseudo-terminal, read by a terminal emulator: start to
// the first frame beside `ls -f`, key to finished frame in large directories
// beside a scandir and sort, with the peak memory, held-down keys, and the
// bytes a conversion sends to the terminal.

#include <benchmark/benchmark.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "conversion_steps.h"
#include "platform/core/console_codes.h"
#include "pty_harness.h"
#include "support/row_text.h"
#include "support/temp_directory.h"

namespace orvantix::bench {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

using test::typed::down;
using test::typed::enter;
using test::typed::esc;
// A key no screen acts on; it ends a pause early.
constexpr std::string_view keyIgnored = "x";
constexpr std::string_view bytesWritten = " bytes written";
constexpr auto longWait = 60s;

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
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
    std::istringstream file(test::readProcessFile("/proc/" + std::to_string(pid) + "/syscall"));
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
    std::istringstream status(test::readProcessFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

// In the largest directories the 16-bit entry count wraps and the list runs
// past the screen, so only a finished frame is asked for here.
bool startedBrowser(test::PtyProgram& program) {
    return program.started() && program.waitForRawMode(longWait) &&
           finishedFrame(program, 0).has_value();
}

void endProgram(test::PtyProgram& program) {
    program.send(esc);
    (void)program.waitForExit(longWait);
}

// A frame counts once the auto-wrap switch that closes its cells has come.
std::size_t framesIn(std::string_view sent) {
    std::size_t frames = 0;
    for (std::size_t at = sent.find(escapes::autoWrapOn); at != std::string_view::npos;
         at = sent.find(escapes::autoWrapOn, at + 1))
        ++frames;
    return frames;
}

void reportMemory(benchmark::State& state, const test::PtyProgram& program) {
    state.counters["peak_rss_MiB"] = static_cast<double>(peakResidentKiB(program.pid())) / 1024.0;
}

// From the fork of the program to the last byte of its first frame, in a
// directory of the given size, taken in turn with `ls -f` of that directory;
// the figure includes the harness's own start.
void startToFirstFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count);
    std::vector<double> samples;
    std::vector<double> references;
    std::size_t firstFrameBytes = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        test::PtyProgram program(test::optionsIn(directory));
        const auto shownAt = program.started() ? finishedFrame(program, 0) : std::nullopt;
        if (!failUnless(
                state, shownAt && program.rowText(1).find(test::shown::banner) != std::string::npos,
                "no first frame"))
            break;
        firstFrameBytes = program.output().size();
        samples.push_back(millisecondsBetween(start, *shownAt));
        state.SetIterationTime(samples.back() / 1000.0);
        (void)program.waitForRawMode(longWait);
        endProgram(program);
        references.push_back(listUnsortedMs(directory));
    }
    reportPaired(state, samples, references);
    state.counters["frame_bytes"] = static_cast<double>(firstFrameBytes);
}

struct KeySetting {
    bool changed;
    NameLength length;
};

// Down walks the highlight through the list; each sample runs from writing
// the key to the last byte of the frame it causes, and a scandir and sort of
// the directory follows it. With changed set the directory changes before
// every key, so each redraw has to read it afresh.
void keyToFrame(benchmark::State& state, KeySetting setting) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, setting.length);
    waitUntilSettled(directory);
    test::PtyProgram program(test::optionsIn(directory));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    std::vector<double> samples;
    std::vector<double> references;
    std::size_t frameBytes = 0;
    for (auto _ : state) {
        if (setting.changed) touchDirectory(directory);
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(down);
        const auto shownAt = finishedFrame(program, before);
        if (!failUnless(state, shownAt.has_value(), "no frame after Down")) break;
        frameBytes += program.output().size() - before;
        samples.push_back(millisecondsBetween(sent, *shownAt));
        state.SetIterationTime(samples.back() / 1000.0);
        references.push_back(readAndSortMs(directory));
    }
    reportPaired(state, samples, references);
    reportMemory(state, program);
    state.counters["bytes_per_frame"] =
        samples.empty() ? 0.0
                        : static_cast<double>(frameBytes) / static_cast<double>(samples.size());
    endProgram(program);
}

// The path row of a directory too large for the list ends with a note of how
// many entries it shows, "  [first 65535 of N]"; the path stands before it.
bool pathRowEndsWith(const test::PtyProgram& program, std::string_view ending) {
    std::string row = test::trimmedRight(program.rowText(3));
    const std::size_t note = row.rfind("  [first ");
    if (note != std::string::npos && row.ends_with(']')) row.erase(note);
    return row.ends_with(ending);
}

struct WalkSetting {
    NameLength length;
    SubdirectorySize into;
};

// From a large directory into its sub-directory with Enter, and with ".."
// back out (taken in turn with a scandir and sort of the large one): from a
// small sub-directory the large one is served from what was kept; from a
// large one, which the kept reading gave way to, it is read again. The
// highlight starts on the sub-directory, the third entry after "." and "..".
void enterAndLeave(benchmark::State& state, WalkSetting setting) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& directory = directoryOfBitmaps(count, setting.length, setting.into);
    const std::string leaf = directory.substr(directory.rfind('/'));
    const std::string album = std::string("/") + smallSubdirectory;
    waitUntilSettled(directory);
    waitUntilSettled(directory + album);
    test::PtyProgram program(test::optionsIn(directory));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    const auto press = [&](std::string_view key, std::string_view pathEnding) {
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(key);
        const auto shownAt =
            finishedFrame(program, before, [&] { return pathRowEndsWith(program, pathEnding); });
        return shownAt ? std::optional<double>(millisecondsBetween(sent, *shownAt)) : std::nullopt;
    };
    std::vector<double> into;
    std::vector<double> back;
    std::vector<double> references;
    if (!failUnless(state, press(down, leaf) && press(down, leaf), "no frame after Down")) return;
    for (auto _ : state) {
        const auto entered = press(enter, album);
        const auto onParent = entered ? press(down, album) : std::nullopt;
        const auto left = onParent ? press(enter, leaf) : std::nullopt;
        if (!failUnless(state, left && press(down, leaf) && press(down, leaf),
                        "lost the way into the sub-directory and back"))
            break;
        into.push_back(*entered);
        back.push_back(*left);
        references.push_back(readAndSortMs(directory));
        state.SetIterationTime(*entered / 1000.0);
    }
    reportSpread(state, "into_ms", into);
    reportPaired(state, back, references);
    reportMemory(state, program);
    endProgram(program);
}

// Held-down Down: the keys all arrive before the first of their redraws is
// done. Every one must be applied (the highlight ends that many entries
// further down) and the terminal should get few frames, not one per key.
void heldKeys(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    constexpr int held = 200;
    const std::string& directory = directoryOfBitmaps(count);
    waitUntilSettled(directory);
    test::PtyProgram program(test::optionsIn(directory));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    std::vector<double> samples;
    std::vector<double> references;
    std::vector<double> frames;
    std::vector<double> bytes;
    std::vector<std::string> sorted;
    for (std::size_t i = 0; i < count; ++i) sorted.push_back(bitmapEntryName(i));
    std::sort(sorted.begin(), sorted.end());
    int highlight = 1;
    for (auto _ : state) {
        std::string keys;
        for (int i = 0; i < held; ++i) keys += down;
        highlight += held;
        // The highlighted entry stands at the top of the list: ".", "..", the
        // sub-directory, then the bitmaps in order.
        const std::string expected = "    " + sorted[static_cast<std::size_t>(highlight - 4)];
        const std::size_t before = program.output().size();
        const auto sent = Clock::now();
        program.send(keys);
        const auto shownAt = finishedFrame(
            program, before, [&] { return program.rowText(4).starts_with(expected); });
        if (!failUnless(state, shownAt.has_value(),
                        "the held keys did not all move the highlight; row 4 is '" +
                            program.rowText(4) + "'"))
            break;
        samples.push_back(millisecondsBetween(sent, *shownAt));
        const std::string_view output = std::string_view(program.output()).substr(before);
        frames.push_back(static_cast<double>(framesIn(output)));
        bytes.push_back(static_cast<double>(output.size()));
        references.push_back(readAndSortMs(directory));
        state.SetIterationTime(samples.back() / 1000.0);
    }
    reportPaired(state, samples, references);
    reportSpread(state, "frames", frames);
    reportSpread(state, "bytes", bytes);
    state.counters["highlight"] = highlight;
    endProgram(program);
}

// The largest picture alone in a directory: ".", ".." and picture.bmp, so two
// Downs and Enter reach the menu; after each conversion the browser comes
// back with the picture still highlighted, and Enter opens the menu again.
void conversionTraffic(benchmark::State& state) {
    const auto format = static_cast<char>('0' + state.range(0));
    const auto scratch = enterScratch(Storage::disk);
    if (!failUnless(state, test::writeFile(pictureName, pictureBytes(largestWidth, largestHeight)),
                    "cannot write the picture"))
        return;
    test::PtyProgram program(test::optionsIn(scratch->path()));
    if (!failUnless(state, startedBrowser(program), "the browser did not come up")) return;
    program.send(std::string(down) + std::string(down));
    std::vector<double> byteSamples;
    std::vector<double> frameSamples;
    for (auto _ : state) {
        const std::size_t browserEnd = program.output().size();
        program.send(enter);
        if (!failUnless(state,
                        finishedFrame(program, browserEnd,
                                      [&] { return screenShows(program, test::shown::prompt); })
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
                        "no result screen; row 18 is '" + program.rowText(18) + "'"))
            break;
        const std::string_view sentToTerminal = std::string_view(program.output()).substr(before);
        byteSamples.push_back(static_cast<double>(sentToTerminal.size()));
        frameSamples.push_back(static_cast<double>(framesIn(sentToTerminal)));
        state.SetIterationTime(millisecondsBetween(sent, *doneAt) / 1000.0);
        // Ends the closing pause and waits for the browser.
        const std::size_t resultEnd = program.output().size();
        program.send(keyIgnored);
        const auto browserShown = finishedFrame(program, resultEnd, [&] {
            return program.rowText(2).find("Choose sourcefile") != std::string::npos;
        });
        if (!failUnless(state, browserShown.has_value(), "no browser after the result")) break;
    }
    reportSpread(state, "bytes", byteSamples);
    reportSpread(state, "frames", frameSamples);
    endProgram(program);
}

// Settled figures come first: a changed directory needs the settling time
// before its readings may be used again.
const bool registered = [] {
    for (const int entries : {20, 1000, 10000, 100000}) {
        benchmark::RegisterBenchmark("start_to_first_frame", startToFirstFrame)
            ->ArgName("entries")
            ->Arg(entries)
            ->Iterations(entries == 100000 ? 10 : 20)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    for (const bool changed : {false, true}) {
        for (const NameLength length : {NameLength::usual, NameLength::long_}) {
            const std::string name = std::string("key_to_frame/") +
                                     (changed ? "changed" : "settled") +
                                     (length == NameLength::long_ ? "/long_names" : "");
            for (const int entries : {1000, 10000, 100000}) {
                if (length == NameLength::long_ && entries != 100000) continue;
                benchmark::RegisterBenchmark(name.c_str(), keyToFrame, KeySetting{changed, length})
                    ->ArgName("entries")
                    ->Arg(entries)
                    ->Iterations(changed && entries == 100000 ? 15 : 40)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
        }
        if (!changed) {
            for (const WalkSetting walk :
                 {WalkSetting{NameLength::usual, SubdirectorySize::small},
                  WalkSetting{NameLength::long_, SubdirectorySize::small},
                  WalkSetting{NameLength::long_, SubdirectorySize::large}}) {
                const std::string name =
                    std::string(walk.into == SubdirectorySize::small ? "enter_small_and_leave"
                                                                     : "enter_large_and_leave") +
                    (walk.length == NameLength::long_ ? "/long_names" : "");
                benchmark::RegisterBenchmark(name.c_str(), enterAndLeave, walk)
                    ->ArgName("entries")
                    ->Arg(100000)
                    ->Iterations(walk.into == SubdirectorySize::small ? 8 : 5)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark("held_down_keys", heldKeys)
                ->ArgName("entries")
                ->Arg(100000)
                ->Iterations(5)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("conversion_traffic", conversionTraffic)
        ->ArgName("format")
        ->DenseRange(1, 3)
        ->Iterations(5)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
