#pragma once
// Delivers the pixels of an accepted bitmap in storage order as RGB565 words.

#include <cstdint>

#include "bitmap/bitmap_info.h"

namespace orvantix {

class ByteReader;

// The first byte of the pixel data in a file with a 40-byte information header
// and no colour table.
constexpr std::uint32_t plainPixelDataOffset = 54;

class PixelReader {
public:
    // Reads past header bytes 29 to 53 and, when info.pixelDataOffset puts the
    // pixels further on, up to that offset, one byte at a time; it stops early
    // at the end of the file, so a huge offset in a short file costs nothing.
    // Expects the reader at offset 29, where the header check left it.
    void skipToPixels(ByteReader& reader, const BitmapInfo& info);
    // The next stored pixel as a word; after a row's last pixel also its fill bytes.
    PixelWord readPixel();
    // True when some pixel bytes lay past the end of the file (read as 0).
    // Missing fill bytes alone do not count: every pixel was still in the file.
    bool ranShort() const { return ranShort_; }

private:
    std::uint8_t readPixelByte();

    ByteReader* reader_ = nullptr;
    std::uint16_t width_ = 0;
    std::uint16_t positionInRow_ = 0;
    bool ranShort_ = false;
};

// Drops the low bits of each channel: R >> 3, G >> 2, B >> 3.
constexpr PixelWord reduceToRgb565(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return static_cast<PixelWord>((red >> 3) * 2048 + (green >> 2) * 32 + (blue >> 3));
}

}  // namespace orvantix
