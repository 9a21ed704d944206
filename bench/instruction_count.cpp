// Counts the instructions of one conversion of the largest picture under
// callgrind (run with --instr-atstart=no): the core, the limit program or the
// run on the console model, one of them per call, after one run that warms the
// caches and is not counted.
//
//   instruction_count core|limit|run FORMAT random|smooth [WIDTH HEIGHT]

#include <valgrind/callgrind.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "bench_support.h"
#include "conversion_steps.h"
#include "limit_conversion.h"
#include "support/temp_directory.h"

using namespace orvantix::bench;

int main(int argc, char** argv) {
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: %s core|limit|run FORMAT random|smooth [WIDTH HEIGHT]\n",
                     argv[0]);
        return 2;
    }
    const std::string_view what = argv[1];
    const int format = std::stoi(argv[2]);
    const PictureKind kind =
        std::string_view(argv[3]) == "smooth" ? PictureKind::smooth : PictureKind::random;
    const int width = argc == 6 ? std::stoi(argv[4]) : largestWidth;
    const int height = argc == 6 ? std::stoi(argv[5]) : largestHeight;
    const auto scratch = enterScratch(Storage::memory);
    if (!orvantix::test::writeFile(pictureName, pictureBytes(width, height, kind))) return 1;
    ConsoleModelRun run;
    const auto once = [&] {
        if (what == "core") return convertCore(format) != 0;
        if (what == "limit") return convertAtTheLimit(pictureName, format, fixtureStamp()) != 0;
        return run.convert(format) != 0;
    };
    if (!once()) return 1;
    CALLGRIND_START_INSTRUMENTATION;
    const bool done = once();
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%s format %d %s %d x %d: %s\n", argv[1], format, argv[3], width, height,
                done ? "converted" : "failed");
    return done ? 0 : 1;
}
