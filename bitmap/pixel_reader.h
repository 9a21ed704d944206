#pragma once
// Delivers the pixels of an accepted bitmap in storage order as RGB565 words.

#include <cstdint>
#include <string_view>

#include "bitmap/bitmap_info.h"
#include "platform/core/file_numbers.h"

namespace orvantix {

// The first byte of the pixel data in a file with a 40-byte information header
// and no colour table.
constexpr std::uint32_t plainPixelDataOffset = 54;

// Drops the low bits of each channel: R >> 3, G >> 2, B >> 3.
constexpr PixelWord reduceToRgb565(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    return static_cast<PixelWord>((red >> 3) * 2048 + (green >> 2) * 32 + (blue >> 3));
}

class PixelReader {
public:
    // Moves past header bytes 29 to 53 and, when info.pixelDataOffset puts the
    // pixels further on, up to that offset, without reading the bytes between;
    // a gap that runs past the end of the file leaves the reader at its end.
    // Expects the reader at offset 29, where the header check left it.
    void skipToPixels(ByteReader& reader, const BitmapInfo& info);
    // The next stored pixel as a word; after a row's last pixel also its fill
    // bytes. A pixel inside a row whose bytes are buffered takes the short way.
    PixelWord readPixel() {
        std::uint8_t bgr[3];
        if (reader_ != nullptr && positionInRow_ + 1 < width_ && reader_->takeBuffered(bgr, 3)) {
            ++positionInRow_;
            return reduceToRgb565(bgr[0], bgr[1], bgr[2]);
        }
        return readPixelAtLimits();
    }
    // Reads pixels into words, at least one and at most `most` (which is at
    // least one), and returns how many: every pixel before its row's last
    // whose bytes the buffer holds, read in one step, or else the next pixel
    // alone, as readPixel reads it.
    std::uint32_t readPixels(PixelWord* words, std::uint32_t most);
    // True when some pixel bytes lay past the end of the file (read as 0).
    // Missing fill bytes alone do not count: every pixel was still in the file.
    bool ranShort() const { return ranShort_; }

private:
    PixelWord readPixelAtLimits();
    std::uint8_t readPixelByte();

    ByteReader* reader_ = nullptr;
    std::uint16_t width_ = 0;
    std::uint16_t positionInRow_ = 0;
    bool ranShort_ = false;
};

// What a conversion reports when ranShort: the table is complete, with black
// where the file had no pixels.
constexpr std::string_view ranShortNote =
    "The picture data ended early: missing pixels read as black";

}  // namespace orvantix
