// The conversion: the core from bitmap bytes to the finished data file, and
// the whole run on the console model with its per-pixel progress redraw.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "platform/console_screen.h"
#include "platform/file_numbers.h"
#include "platform/scripted_device.h"
#include "platform/text_output_file.h"
#include "shell/conversion_run.h"
#include "shell/program_state.h"
#include "support/program_fixture.h"
#include "support/temp_directory.h"
#include "writers/data_file_writer.h"

namespace orvantix::bench {

namespace {

const std::string pictureName = "picture.bmp";

LocalTime fixedTime() { return test::fixtureTime(); }

// Picture sides for the growth figures: the largest picture and three
// smaller ones of the same shape (1/64, 1/16 and 1/4 of its pixels).
constexpr int sideDivisors[] = {8, 4, 2, 1};

struct RunSetting {
    OutputFormat format;
    Storage storage;
};

void labelRun(benchmark::State& state, std::size_t bytes) {
    state.SetLabel(std::to_string(bytes) + " bytes written");
    const auto pixels = state.range(0) * state.range(1);
    state.SetItemsProcessed(state.iterations() * pixels);
    state.SetComplexityN(pixels);
}

// Opens the picture, checks its header, reads every pixel into the data file
// writer and closes both: everything a conversion does but the screen.
std::uint32_t convertPicture(OutputFormat format) {
    ByteReader reader;
    if (!reader.open(pictureName)) return 0;
    const HeaderCheck check = checkHeader(reader);
    PixelReader pixels;
    pixels.skipToPixels(reader, check.info);
    DataFileWriter writer;
    writer.open(pictureName, format, check.info, fixedTime);
    const unsigned count = unsigned{check.info.width} * check.info.height;
    for (unsigned i = 0; i < count; ++i) writer.putPixel(pixels.readPixel());
    const DataFileResult result = writer.close();
    reader.close();
    return result.complete() ? result.bytesWritten : 0;
}

void conversionCore(benchmark::State& state, RunSetting setting) {
    const auto scratch = enterScratch(setting.storage);
    const std::string bytes =
        pictureBytes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!failUnless(state, test::writeFile(pictureName, bytes), "cannot write the picture")) return;
    std::uint32_t written = 0;
    for (auto _ : state) {
        written = convertPicture(setting.format);
        benchmark::DoNotOptimize(written);
    }
    if (!failUnless(state, written != 0, "the data file was not written")) return;
    labelRun(state, written);
}

// The run as the program does it, on a screen whose device shows nothing: the
// clock is virtual, so the closing pause costs no time.
void conversionOnConsoleModel(benchmark::State& state, RunSetting setting) {
    const auto scratch = enterScratch(setting.storage);
    const std::string bytes =
        pictureBytes(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!failUnless(state, test::writeFile(pictureName, bytes), "cannot write the picture")) return;
    ScriptedDevice device;
    ConsoleScreen screen(device);
    ProgramState program(screen, fixedTime);
    program.bitmapFileNumber = program.files.freeFileNumber();
    program.selectedName = pictureName;
    for (auto _ : state) {
        program.files.open(pictureName, program.bitmapFileNumber);
        ByteReader* reader = program.files.reader(program.bitmapFileNumber);
        if (reader == nullptr) break;
        const HeaderCheck check = checkHeader(*reader);
        runConversion(program, setting.format, check.info);
    }
    const std::string shown = screen.rowText(18);
    if (!failUnless(state, shown.find(" bytes written") != std::string::npos,
                    "no byte count on the result screen: " + shown))
        return;
    labelRun(state, std::stoul(shown.substr(shown.find_first_not_of(' '))));
}

// Only the file: a data file's bytes written through the text output file and
// put in place (temporary file, sync, rename), so the cost of the storage can be
// told apart from the conversion's own.
void dataFileOnly(benchmark::State& state, Storage storage) {
    const auto scratch = enterScratch(storage);
    const std::string line =
        "data 65535%, 65535%, 65535%, 65535%, 65535%, 65535%, 65535%, 65535%\r\n";
    const auto size = static_cast<std::size_t>(state.range(0));
    bool complete = true;
    for (auto _ : state) {
        TextOutputFile out;
        out.create("table.txt");
        for (std::size_t written = 0; written < size; written += line.size()) out.print(line);
        complete = out.close() && complete;
    }
    if (!failUnless(state, complete, "the file was not written")) return;
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// One family per format and storage, so each fits its own growth with the pixels.
void registerFamily(const char* what, void (*run)(benchmark::State&, RunSetting)) {
    for (const Storage storage : {Storage::memory, Storage::disk}) {
        for (const OutputFormat format : {1, 2, 3}) {
            const std::string name =
                std::string(what) + "/format" + std::to_string(format) + "/" + storageName(storage);
            auto* family =
                benchmark::RegisterBenchmark(name.c_str(), run, RunSetting{format, storage});
            family->ArgNames({"width", "height"})
                ->Unit(benchmark::kMillisecond)
                ->Complexity(benchmark::oN);
            for (const int divisor : sideDivisors)
                family->Args({largestWidth / divisor, largestHeight / divisor});
        }
    }
}

const bool registered = [] {
    registerFamily("conversion_core", conversionCore);
    registerFamily("conversion_run_console_model", conversionOnConsoleModel);
    for (const Storage storage : {Storage::memory, Storage::disk}) {
        const std::string name = "data_file_only/" + storageName(storage);
        benchmark::RegisterBenchmark(name.c_str(), dataFileOnly, storage)
            ->ArgName("bytes")
            ->Arg(46466)
            ->Arg(69698)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
