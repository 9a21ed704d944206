// The conversion and the browser on the console model, timed with nothing
// but the standard library, so that every build (the Windows one under wine
// included) times them the same way: tools/time_builds.sh sets the builds
// side by side. The figures are those of the benchmarks proper (one
// conversion of the largest picture in each format; one redraw of the browser
// in a directory of bitmaps, settled or just changed), each the median of its
// samples with the quartiles), and beside them the same directory read
// through the standard library. Figures only; nothing here is a test.
//
// Usage: model_timing SCRATCH [SAMPLES]
//   SCRATCH  an existing directory on the disk to be timed; the timing works
//            in a folder of its own there and removes it at the end
//   SAMPLES  samples of each figure, 100 unless given

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "conversion_steps.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/directory_lister.h"
#include "platform/core/scripted_device.h"
#include "shell/file_browser.h"
#include "shell/program_state.h"
#include "support/bitmap_builder.h"
#include "support/program_fixture.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix::bench {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int width = 176;
constexpr int height = 132;
constexpr std::size_t browserEntries = 1000;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double quantile(const std::vector<double>& sorted, double q) {
    const double at = q * static_cast<double>(sorted.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(at));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double part = at - static_cast<double>(below);
    return sorted[below] * (1 - part) + sorted[above] * part;
}

void report(const std::string& name, std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    std::printf("%-36s median %8.3f ms  quartiles %8.3f %8.3f  (%zu samples)\n", name.c_str(),
                quantile(samples, 0.5), quantile(samples, 0.25), quantile(samples, 0.75),
                samples.size());
}

bool enter(const fs::path& directory) {
    std::error_code error;
    fs::current_path(directory, error);
    if (error) std::fprintf(stderr, "cannot enter %s\n", test::utf8Of(directory).c_str());
    return !error;
}

// The largest picture in random colours: no runs, the longest table.
bool timeConversions(const fs::path& folder, int samples) {
    std::error_code error;
    fs::create_directory(folder, error);
    if (error || !enter(folder)) return false;
    const std::size_t count = std::size_t{width} * height;
    if (!test::writeFile(pictureName,
                         test::buildBitmap24(width, height, test::randomPixels(20240307, count)))) {
        std::fprintf(stderr, "cannot write the picture\n");
        return false;
    }
    const char* names[] = {"conversion 16-bit words", "conversion high and low bytes",
                           "conversion run length"};
    ConsoleModelRun run;
    for (int format = 1; format <= 3; ++format) {
        std::vector<double> times;
        for (int i = 0; i < samples; ++i) {
            const Clock::time_point start = Clock::now();
            const std::uint32_t bytes = run.convert(format);
            times.push_back(millisecondsSince(start));
            if (bytes == 0) {
                std::fprintf(stderr, "the table of format %d was not written\n", format);
                return false;
            }
        }
        report(names[format - 1], times);
    }
    return true;
}

// Each redraw reads the Esc typed for it; the highlight walks down the list,
// so the window moves as under a held Down key. Changed: a file made and
// removed before each redraw, so the directory has to be read afresh.
bool timeBrowser(const fs::path& folder, int samples) {
    std::error_code error;
    fs::create_directories(folder / "album", error);
    if (error) return false;
    const std::string header = test::bitmapHeader(width, height, 24);
    for (std::size_t i = 0; i < browserEntries; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "picture-%07lu.bmp",
                      static_cast<unsigned long>(i * 2654435761UL % 1000003UL));
        if (!test::writeFile(test::utf8Of(folder / name), header)) return false;
    }
    if (!enter(folder)) return false;
    std::this_thread::sleep_for(
        std::chrono::milliseconds(DirectoryLister::defaultSettledAfterMs + 200));
    for (const bool changed : {false, true}) {
        ScriptedDevice device;
        ConsoleScreen screen(device);
        ProgramState program(screen, test::realSystem(), test::fixtureTime);
        program.bitmapFileNumber = program.files.freeFileNumber();
        std::uint16_t highlight = 1;
        std::vector<double> times;
        for (int i = 0; i < samples; ++i) {
            if (changed) {
                (void)test::writeFile(".touch", "");
                fs::remove(".touch", error);
            }
            program.selectedIndex = highlight;
            device.type(keys::escape);
            const Clock::time_point start = Clock::now();
            (void)chooseSourceFile(program);
            times.push_back(millisecondsSince(start));
            highlight = static_cast<std::uint16_t>(highlight % browserEntries + 1);
        }
        if (program.entryCount != browserEntries + 3) {
            std::fprintf(stderr, "the browser counted %u entries\n", unsigned{program.entryCount});
            return false;
        }
        report(std::string("browser redraw 1000 entries ") + (changed ? "changed" : "settled"),
               times);
    }
    // The yardstick: the same directory read through the standard library
    // and its names sorted, which on each system costs what its own listing
    // call costs there.
    std::vector<double> times;
    for (int i = 0; i < samples; ++i) {
        const Clock::time_point start = Clock::now();
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(".", error))
            names.push_back(test::utf8Of(entry.path().filename()));
        std::sort(names.begin(), names.end());
        times.push_back(millisecondsSince(start));
        if (names.size() != browserEntries + 1) {
            std::fprintf(stderr, "the standard library read %zu names\n", names.size());
            return false;
        }
    }
    report("directory read 1000 entries, sorted", times);
    return true;
}

}  // namespace

}  // namespace orvantix::bench

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: model_timing SCRATCH [SAMPLES]\n");
        return 2;
    }
    const int samples = argc == 3 ? std::max(1, std::atoi(argv[2])) : 100;
    const fs::path scratch = fs::absolute(orvantix::test::pathOf(argv[1]));
    const fs::path folder = scratch / "model-timing";
    std::error_code error;
    fs::remove_all(folder, error);
    if (!fs::create_directory(folder, error)) {
        std::fprintf(stderr, "cannot make %s\n", orvantix::test::utf8Of(folder).c_str());
        return 1;
    }
    const bool ok = orvantix::bench::timeConversions(folder / "conversion", samples) &&
                    orvantix::bench::timeBrowser(folder / "browser", samples);
    fs::current_path(scratch, error);
    fs::remove_all(folder, error);
    return ok ? 0 : 1;
}
