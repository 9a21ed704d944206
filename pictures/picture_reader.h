#pragma once
// Pictures in the formats people actually have (PNG, JPEG, GIF, and bitmaps of
// every header version and depth) decoded from memory into the RGB565 words a
// table holds, with the size limits and refusals of the bitmap check.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "bitmap/header_reader.h"

namespace orvantix {

struct DecodedPicture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Storage order, as a bitmap keeps its pixels: bottom row first, each row
    // left to right.
    std::vector<PixelWord> words;
};

struct PictureDecoding {
    // size for a picture outside 1 x 1 to 176 x 132, format for one the
    // decoder cannot read; none when decoded.
    std::optional<Refusal> refusal;
    std::string detail;  // the decoder's reason for a format refusal
    DecodedPicture picture;
    bool decoded() const { return !refusal.has_value(); }
};

// Reads the size first and decodes only a picture within the limits, so a
// huge picture costs no memory. Transparent pixels are laid over black (a
// display shows no transparency); channels are reduced as in a bitmap, by
// dropping their low bits; an animation gives its first frame.
PictureDecoding decodePicture(std::string_view bytes);

// The colour a display shows for a word: each channel widened to 8 bits by
// repeating its top bits, so that reducing it again gives the same word.
struct ShownColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const ShownColour&) const = default;
};
constexpr ShownColour shownColour(PixelWord word) {
    const unsigned red = word >> 11;
    const unsigned green = (word >> 5) & 0x3F;
    const unsigned blue = word & 0x1F;
    return ShownColour{static_cast<std::uint8_t>(red << 3 | red >> 2),
                       static_cast<std::uint8_t>(green << 2 | green >> 4),
                       static_cast<std::uint8_t>(blue << 3 | blue >> 2)};
}

// A 24-bit bitmap with a 40-byte header of the words (storage order) in their
// shown colours: a file any viewer opens, and one the converter accepts and
// turns back into the same words.
std::string encodeBitmap(std::uint16_t width, std::uint16_t height,
                         const std::vector<PixelWord>& words);

}  // namespace orvantix
