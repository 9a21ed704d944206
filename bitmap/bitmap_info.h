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

// An RGB565 colour: red in bits 15-11, green in 10-5, blue in 4-0.
using PixelWord = std::uint16_t;

}  // namespace orvantix
