// The picture decoder on hostile pictures and the stages on the largest ones:
// the time of each and the most memory the decoder held, against the bound of
// 1 s and 64 MiB that every input keeps. A 1 MB PNG declaring 100 x 100 whose
// data inflates some 160 times, JPEGs of 100,000 scans and of as many scans as
// are taken over two megapixels, a 2-megapixel picture fitted to the display,
// and the display's picture dithered.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pictures/dither.h"
#include "pictures/fit.h"
#include "pictures/picture_reader.h"
#include "support/picture_files.h"
#include "support/resample_reference.h"

namespace orvantix::bench {

namespace {

// A progressive JPEG of width x height, three components of sampling 1 x 1,
// whose DC scan (every difference 0) is repeated scans times.
std::string progressiveJpegOf(int width, int height, std::size_t scans) {
    const auto word = [](int value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
    };
    std::string jpeg("\xFF\xD8\xFF\xDB\x00\x43\x00", 7);
    jpeg += std::string(64, '\x01');
    jpeg += std::string("\xFF\xC2\x00\x11\x08", 5) + word(height) + word(width) +
            std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(16, '\0');
    const std::size_t blocks = static_cast<std::size_t>((width + 7) / 8) * ((height + 7) / 8);
    const std::string scan = std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x00\x00", 14) +
                             std::string((blocks * 3 + 7) / 8, '\0');
    for (std::size_t i = 0; i < scans; ++i) jpeg += scan;
    return jpeg + std::string("\xFF\xD9", 2);
}

ColourPicture colourPictureOf(const test::RgbPicture& picture) {
    ColourPicture colours{static_cast<std::uint32_t>(picture.width),
                          static_cast<std::uint32_t>(picture.height), {}};
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        colours.pixels.push_back(Colour{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]});
    return colours;
}

void reportDecoderPeak(benchmark::State& state, std::size_t peak) {
    state.counters["decoder_MiB"] = static_cast<double>(peak) / (1 << 20);
}

void decode(benchmark::State& state, const std::string& bytes, const PictureLimits& limits) {
    std::vector<double> samples;
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::int64_t start = monotonicNs();
        const ColourDecoding decoding = decodeColours(bytes, limits);
        samples.push_back(millisecondsSince(start));
        peak = decoding.decoderPeakBytes;
        benchmark::DoNotOptimize(decoding.picture.pixels.data());
        state.SetIterationTime(samples.back() / 1000.0);
    }
    reportSpread(state, "ms", samples);
    reportDecoderPeak(state, peak);
    state.counters["file_bytes"] = static_cast<double>(bytes.size());
}

void fitLargest(benchmark::State& state) {
    const ColourPicture photo = colourPictureOf(test::photoLikePicture(1920, 1080));
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t start = monotonicNs();
        benchmark::DoNotOptimize(fitPicture(photo, displayBox).pixels.data());
        samples.push_back(millisecondsSince(start));
        state.SetIterationTime(samples.back() / 1000.0);
    }
    reportSpread(state, "ms", samples);
}

void ditherLargest(benchmark::State& state) {
    const ColourPicture photo = colourPictureOf(test::photoLikePicture(176, 132));
    std::vector<double> samples;
    for (auto _ : state) {
        const std::int64_t start = monotonicNs();
        benchmark::DoNotOptimize(ditheredWords(photo).data());
        samples.push_back(millisecondsSince(start));
        state.SetIterationTime(samples.back() / 1000.0);
    }
    reportSpread(state, "ms", samples);
}

const bool registered = [] {
    const auto hostile = [](const char* name, std::string bytes, PictureLimits limits) {
        benchmark::RegisterBenchmark(name, [bytes, limits](benchmark::State& state) {
            decode(state, bytes, limits);
        })->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
    };
    hostile("picture_decode/png_bomb_1MB_declaring_100x100", test::pngBomb(100, 100, 1 << 20),
            fittingLimits);
    hostile("picture_decode/jpeg_of_100000_scans", test::progressiveJpegOfScans(100000),
            fittingLimits);
    hostile("picture_decode/jpeg_1920x1080_of_32_scans", progressiveJpegOf(1920, 1080, mostJpegScans),
            fittingLimits);
    hostile("picture_decode/png_1920x1080", test::pngOf(1920, 1080, 3, test::photoLikePicture(1920, 1080).rgb),
            fittingLimits);
    benchmark::RegisterBenchmark("picture_fit/1920x1080_to_176x132", fitLargest)
        ->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("picture_dither/176x132", ditherLargest)
        ->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

}  // namespace orvantix::bench
