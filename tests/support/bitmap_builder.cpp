/*
 * Builds 24-bit-style BMP files byte by byte from a BitmapLayout, so that tests can produce
 * well-formed pictures as well as ones with odd headers, gaps or cut ends. buildBitmap joins the
 * file header, the information header, an optional gap and the pixel rows; buildBitmap24 fills in
 * a layout for it, and writeSparseBitmap spreads its bytes over a file on disk. randomPixels
 * supplies repeatable input, and wordsOf computes the 16-bit words expected for the same pixels.
 */
#include "support/bitmap_builder.h"

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <random>

namespace orvantix::test {

namespace {

constexpr std::uint32_t fileHeaderSize = 14;
constexpr std::uint32_t coreHeaderSize = 12;

// Writes the low 16 bits, low byte first, whatever the host's byte order; higher bits are dropped.
void put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Widening before std::abs keeps the most negative 32-bit value representable.
std::uint32_t magnitude(std::int32_t value) {
    return static_cast<std::uint32_t>(std::abs(static_cast<long long>(value)));
}

std::uint32_t pixelAreaSize(const BitmapLayout& layout) {
    const std::uint32_t width = magnitude(layout.width);
    // width % 4 is the fill that brings a row of 3-byte pixels to a multiple of four: width 2
    // gives 6 + 2 = 8 bytes, width 3 gives 9 + 3 = 12.
    return (width * 3 + width % 4) * magnitude(layout.height);
}

// The information header as the standard layout has it: size, width, height,
// planes, bit count, compression, then the sizes and counts, zero-padded when
// the header is declared larger than 40 bytes.
std::string infoHeader(const BitmapLayout& layout) {
    std::string out;
    put32(out, layout.infoHeaderSize);
    // The 12-byte header has 16-bit dimensions and ends after the bit count.
    if (layout.infoHeaderSize == coreHeaderSize) {
        put16(out, static_cast<std::uint32_t>(layout.width));
        put16(out, static_cast<std::uint32_t>(layout.height));
        put16(out, layout.planes);
        put16(out, layout.bitCount);
        return out;
    }
    put32(out, static_cast<std::uint32_t>(layout.width));
    put32(out, static_cast<std::uint32_t>(layout.height));
    put16(out, layout.planes);
    put16(out, layout.bitCount);
    put32(out, layout.compression);
    put32(out, pixelAreaSize(layout));
    put32(out, 2835);  // 72 dots per inch, both ways
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    if (layout.infoHeaderSize > out.size()) out.append(layout.infoHeaderSize - out.size(), '\0');
    return out;
}

// Takes pixels in the order the file stores them, without flipping rows; once the list runs out,
// the rest are Rgb{}. Always writes three bytes a pixel, whatever bitCount declares.
std::string pixelArea(const BitmapLayout& layout) {
    const std::uint32_t width = magnitude(layout.width);
    const std::uint32_t height = magnitude(layout.height);
    std::string out;
    out.reserve(pixelAreaSize(layout));
    std::size_t next = 0;
    for (std::uint32_t row = 0; row < height; ++row) {
        for (std::uint32_t column = 0; column < width; ++column, ++next) {
            const Rgb pixel = next < layout.pixels.size() ? layout.pixels[next] : Rgb{};
            out += static_cast<char>(pixel.blue);
            out += static_cast<char>(pixel.green);
            out += static_cast<char>(pixel.red);
        }
        out.append(width % 4, static_cast<char>(layout.fillByte));
    }
    return out;
}

}  // namespace

std::uint32_t pixelOffsetOf(const BitmapLayout& layout) {
    return fileHeaderSize + layout.infoHeaderSize + layout.gapSize;
}

// Only shortens; a length beyond the end leaves the bytes as they are.
std::string cutTo(std::string bytes, std::size_t length) {
    if (length < bytes.size()) bytes.resize(length);
    return bytes;
}

std::string buildBitmap(const BitmapLayout& layout) {
    const std::uint32_t offset = pixelOffsetOf(layout);
    const std::string info = infoHeader(layout);
    const std::string pixels = pixelArea(layout);
    // Cutting to two characters first keeps the subtraction below from wrapping.
    std::string out = layout.signature.substr(0, 2);
    out.append(2 - out.size(), '\0');
    put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(out, 0);
    // A declared offset changes this field alone; the pixels and the size field still follow the
    // computed offset.
    put32(out, layout.declaredOffset.value_or(offset));
    out += info;
    out.append(layout.gapSize, static_cast<char>(layout.gapByte));
    out += pixels;
    return out;
}

std::string buildBitmap24(int width, int height, const std::vector<Rgb>& pixels) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixels = pixels;
    return buildBitmap(layout);
}

// A paletteSize of 0 draws each pixel independently; otherwise colours come in runs of 1 to 600,
// longer when neighbouring runs pick the same colour. The distributions are library-defined, so
// one seed may give other pixels elsewhere.
std::vector<Rgb> randomPixels(std::uint32_t seed, std::size_t count, std::size_t paletteSize) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> channel(0, 255);
    const auto draw = [&] {
        return Rgb{static_cast<std::uint8_t>(channel(random)),
                   static_cast<std::uint8_t>(channel(random)),
                   static_cast<std::uint8_t>(channel(random))};
    };
    std::vector<Rgb> palette;
    for (std::size_t i = 0; i < paletteSize; ++i) palette.push_back(draw());
    std::vector<Rgb> pixels;
    pixels.reserve(count);
    if (palette.empty()) {
        for (std::size_t i = 0; i < count; ++i) pixels.push_back(draw());
        return pixels;
    }
    std::uniform_int_distribution<std::size_t> pick(0, palette.size() - 1);
    std::uniform_int_distribution<int> runLength(1, 600);
    while (pixels.size() < count) {
        const Rgb colour = palette[pick(random)];
        const std::size_t run = static_cast<std::size_t>(runLength(random));
        for (std::size_t i = 0; i < run && pixels.size() < count; ++i) pixels.push_back(colour);
    }
    return pixels;
}

// Packs 5 red, 6 green and 5 blue bits by dropping the low ones: pure red 255 becomes 31 << 11 =
// 63488.
std::vector<PixelWord> wordsOf(const std::vector<Rgb>& pixels) {
    std::vector<PixelWord> words;
    words.reserve(pixels.size());
    for (const Rgb& p : pixels)
        words.push_back(
            static_cast<PixelWord>((p.red >> 3) << 11 | (p.green >> 2) << 5 | p.blue >> 3));
    return words;
}

#ifndef _WIN32
// Puts the pixels at a far offset, leaving a hole that reads as zeros. A non-zero cutAt instead
// sets the file's length and writes no pixels. Needs a 40-byte information header and no gap,
// since the split at 54 is 14 + 40.
bool writeSparseBitmap(const std::string& path, BitmapLayout layout, std::uint64_t offset,
                       std::uint64_t cutAt) {
    layout.declaredOffset = static_cast<std::uint32_t>(offset);
    const std::string bytes = buildBitmap(layout);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    bool written = ::pwrite(fd, bytes.data(), 54, 0) == 54;
    if (cutAt != 0)
        written = written && ::ftruncate(fd, static_cast<off_t>(cutAt)) == 0;
    else
        written = written &&
                  ::pwrite(fd, bytes.data() + 54, bytes.size() - 54, static_cast<off_t>(offset)) ==
                      static_cast<ssize_t>(bytes.size() - 54);
    // close comes first so that the descriptor is released even after a failed write.
    return ::close(fd) == 0 && written;
}
#endif

}  // namespace orvantix::test
