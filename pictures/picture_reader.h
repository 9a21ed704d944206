#pragma once
// Pictures in the formats people actually have (PNG, JPEG, GIF, and bitmaps of
// every header version and depth) decoded from memory into the RGB565 words a
// table holds, with the size limits and refusals of the bitmap check.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "bitmap/header_reader.h"
#include "pictures/declared_size.h"

namespace orvantix {

// The largest picture the decoder reads: the display's for a picture converted
// as it is, a larger one for a picture to be fitted to the display. Beyond its
// limits a picture gets the size refusal before any pixel is decoded.
struct PictureLimits {
    std::int64_t widest = 0;
    std::int64_t tallest = 0;
    std::int64_t mostPixels = 0;
};
constexpr PictureLimits displayLimits{widestPicture, tallestPicture,
                                      std::int64_t{widestPicture} * tallestPicture};
// Up to two megapixels (1920 x 1080, 1600 x 1200), so that the decoder and the
// scaling of the largest stay within 64 MiB however the picture is stored.
constexpr PictureLimits fittingLimits{16384, 16384, std::int64_t{1} << 21};

constexpr bool withinLimits(const PictureLimits& limits, std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= limits.widest && height <= limits.tallest &&
           width * height <= limits.mostPixels;
}

// More scans than encoders write (a progressive JPEG has about ten): each scan
// costs a pass over the picture, some 3 ms for the largest, so a JPEG of more
// is refused unread.
constexpr std::size_t mostJpegScans = 32;

// The decoder's budget for the picture declared, in a file of length bytes:
// its pixels in every form the decoder holds at once (a 16-bit PNG's rows both
// filtered and unfiltered, a JPEG's coefficients, planes and result), for a
// PNG its compressed data copied once more, and a megabyte for the tables.
std::size_t decoderBudget(const DeclaredPicture& declared, std::size_t length);

// A colour with 8 bits to each channel.
struct Colour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    bool operator==(const Colour&) const = default;
};

// A decoded picture's colours, top row first, each row left to right.
struct ColourPicture {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Colour> pixels;
};

struct ColourDecoding {
    // size for a picture outside limits, bitCount for a run-length coded
    // bitmap of 4 or 8 bits, format for one the decoder cannot read; none when
    // decoded.
    std::optional<Refusal> refusal;
    std::uint8_t bitCount = 0;  // the bit-count refusal's number
    std::string detail;         // the decoder's reason for a format refusal
    ColourPicture picture;
    // The most memory the decoder held at once; 0 when it never ran.
    std::size_t decoderPeakBytes = 0;
    bool decoded() const { return !refusal.has_value(); }
};

// Reads the declared size first and decodes only a picture within limits,
// under the decoder's budget for that size. Transparent pixels are laid over
// black (a display shows no transparency); an animation gives its first frame.
ColourDecoding decodeColours(std::string_view bytes, const PictureLimits& limits);

// The words of a picture's colours in storage order (bottom row first), each
// channel reduced as in a bitmap, by dropping its low bits.
std::vector<PixelWord> plainWords(const ColourPicture& picture);

struct DecodedPicture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    // Storage order, as a bitmap keeps its pixels: bottom row first, each row
    // left to right.
    std::vector<PixelWord> words;
};

struct PictureDecoding {
    // size for a picture outside 1 x 1 to 176 x 132, bitCount for a run-length
    // coded bitmap of 4 or 8 bits, format for one the decoder cannot read;
    // none when decoded.
    std::optional<Refusal> refusal;
    std::uint8_t bitCount = 0;  // the bit-count refusal's number
    std::string detail;         // the decoder's reason for a format refusal
    DecodedPicture picture;
    std::size_t decoderPeakBytes = 0;  // as in ColourDecoding
    bool decoded() const { return !refusal.has_value(); }
};

// decodeColours within the display's limits, and the colours' plain words.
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
