#pragma once
// The bytes of bitmap files for tests: plain 24-bit pictures of any size and
// pixels, and header variants (other header sizes, planes, bit counts, negative
// heights, colour tables or gaps before the pixels, files cut short).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bitmap_info.h"

namespace orvantix::test {

// One stored pixel, in the channel names of the picture.
struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Everything a test may want to vary. Fields hold the full 32-bit (or 16-bit)
// values the file stores, so negative heights and wrapping widths can be built.
struct BitmapLayout {
    std::string signature = "BM";  // bytes 0 and 1 (only the first two bytes count)
    std::int32_t width = 1;
    std::int32_t height = 1;
    std::uint32_t infoHeaderSize = 40;  // 12 writes the OS/2 core layout instead
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 24;
    std::uint32_t compression = 0;
    // Bytes of gapByte between the headers and the pixels, as a colour table
    // would stand there.
    std::uint32_t gapSize = 0;
    std::uint8_t gapByte = 0xA5;
    // The pixel-data offset written at bytes 10 to 13; by default where the
    // pixels really start.
    std::optional<std::uint32_t> declaredOffset;
    // Stored pixels in storage order (bottom row first, left to right); rows of
    // |width| pixels for |height| rows; missing pixels are written as black.
    std::vector<Rgb> pixels;
    // The width mod 4 fill bytes at the end of each stored row.
    std::uint8_t fillByte = 0;
};

// The whole file. For a 24-bit layout, rows take |width| x 3 bytes plus
// |width| mod 4 fill bytes each; other bit counts get the same pixel area
// size, which is all header tests need.
std::string buildBitmap(const BitmapLayout& layout);

// A plain 24-bit bitmap with a 40-byte header and the pixels at offset 54.
std::string buildBitmap24(int width, int height, const std::vector<Rgb>& pixels);

// The offset at which buildBitmap places the pixels of layout.
std::uint32_t pixelOffsetOf(const BitmapLayout& layout);

// A file of the given bytes cut to its first length bytes.
std::string cutTo(std::string bytes, std::size_t length);

// Pixels in storage order, each channel drawn from the generator's seed; a
// small palette makes equal neighbours (and so runs) likely.
std::vector<Rgb> randomPixels(std::uint32_t seed, std::size_t count, std::size_t paletteSize = 0);

// Each pixel as an RGB565 word (red 5, green 6, blue 5 bits, low bits dropped).
std::vector<PixelWord> wordsOf(const std::vector<Rgb>& pixels);

#ifndef _WIN32
// Writes the file of layout to path with its pixels placed at offset (also
// the declared one) and nothing (a hole) between the 54 header bytes and
// them; cutAt, when set, cuts the file there instead of writing the pixels
// (the hole kept). False when that fails. POSIX only (pwrite, ftruncate).
bool writeSparseBitmap(const std::string& path, BitmapLayout layout, std::uint64_t offset,
                       std::uint64_t cutAt = 0);
#endif

}  // namespace orvantix::test
