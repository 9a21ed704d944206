#pragma once

#include <cstdint>

namespace orvantix {

// Width, height and bit count of a bitmap from its header bytes 18-19, 22-23 and
// 28; all zero marks a file that is not a usable bitmap. pixelDataOffset is the
// 32-bit offset at bytes 10-13, which the pixel reader uses to pass a colour
// table or gap in front of the pixels.
struct BitmapInfo {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint8_t bitCount = 0;
    std::uint32_t pixelDataOffset = 0;
    bool operator==(const BitmapInfo&) const = default;
};

// The largest picture the converter takes, in pixels; the bitmap check, the
// decoder of other formats and the table reader all hold pictures to it.
constexpr std::uint16_t widestPicture = 176;
constexpr std::uint16_t tallestPicture = 132;

// Whether width x height lies within 1 x 1 and widestPicture x tallestPicture.
// Takes any value of the callers' types (16-bit fields, the decoder's int,
// numbers read from a table) unchanged, so zero and negative sizes are refused
// here and never wrap around into range.
constexpr bool pictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && width <= widestPicture && height >= 1 && height <= tallestPicture;
}

// An RGB565 colour: red in bits 15-11, green in 10-5, blue in 4-0.
using PixelWord = std::uint16_t;

}  // namespace orvantix
