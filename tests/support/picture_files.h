#pragma once
// Pictures in other formats for the tests, made in memory by an independent
// encoder.

#include <cstdint>
#include <string>
#include <vector>

namespace orvantix::test {

// A PNG of channels 1 (grey), 3 (RGB) or 4 (RGBA) per pixel, top row first.
std::string pngOf(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);
// A JPEG of RGB pixels, top row first, at the highest quality.
std::string jpegOf(int width, int height, const std::vector<std::uint8_t>& rgb);
// RGBA pixels without their alpha bytes.
std::vector<std::uint8_t> dropAlpha(const std::vector<std::uint8_t>& rgba);
// A 3 x 2 GIF: top row red, green, blue; bottom row white (the transparent
// colour), red, green.
std::string transparentGif();

}  // namespace orvantix::test
