#pragma once
// An independent yardstick for the program's scaling: a Lanczos resample
// (three lobes, in linear light, in double precision) written from its
// definition, and the PSNR between two pictures.

#include <cstdint>
#include <vector>

namespace orvantix::test {

// A picture of 8-bit RGB, top row first.
struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;  // width x height x 3
};

// The picture resampled to width x height with a Lanczos-3 kernel widened by
// the scale, each channel taken to linear light and back (the sRGB curve),
// edges clamped.
RgbPicture lanczosResample(const RgbPicture& picture, int width, int height);

// The peak signal-to-noise ratio of b against a in dB, over every channel of
// every pixel; pictures of the same size.
double psnr(const RgbPicture& a, const RgbPicture& b);

// A 640 x 480 stand-in for a photograph: smooth colour waves, a lit disc
// with soft edges, a sharp bar and a little fixed noise.
RgbPicture photoLikePicture(int width = 640, int height = 480);

}  // namespace orvantix::test
