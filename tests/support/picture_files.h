#pragma once
// Pictures in other formats for the tests, made in memory by an independent
// encoder.

#include <cstddef>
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

// A PNG of 8-bit RGB declaring width x height whose one IDAT chunk holds a
// deflate stream of about compressedBytes that inflates to some 160 times as
// much (runs of 258 bytes, 13 bits each): a decompression bomb.
std::string pngBomb(int width, int height, std::size_t compressedBytes);
// A PNG of 8-bit RGB pixels, top row first, whose deflate stream holds
// padding empty stored blocks (5 bytes each) before the pixels, stored too: a
// valid picture whose data is as large as one likes.
std::string pngPadded(int width, int height, const std::vector<std::uint8_t>& rgb,
                      std::size_t padding);
// A PNG of nothing but its header, declaring width x height (and an empty
// IDAT and IEND): a decoder that tried it would find no pixels.
std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height);
// A progressive greyscale JPEG of 8 x 8 pixels whose first scan (DC, every
// coefficient 0: mid grey) is repeated scans times.
std::string progressiveJpegOfScans(std::size_t scans);
// progressiveJpegOfScans(1) behind one more DHT segment holding an AC table
// for each total of codes (1 to 511), one code of 1 bit and the others of 16
// bits (and 15 bits beyond 255 of them).
std::string jpegWithHuffmanTables(const std::vector<std::size_t>& totals);
// A JPEG whose frame header declares width x height, over the data of an 8 x 8
// picture.
std::string jpegDeclaring(std::uint16_t width, std::uint16_t height);

}  // namespace orvantix::test
