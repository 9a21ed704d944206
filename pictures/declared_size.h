#pragma once
// What a picture's first bytes declare, read before any decoding: its kind and
// size, and for a JPEG the number of its scans, so that a picture too large or
// too costly to decode is refused before the decoder sees it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace orvantix {

enum class PictureKind { png, jpeg, gif, bitmap };

struct DeclaredPicture {
    PictureKind kind = PictureKind::png;
    // As declared, unsigned where the format is; a bitmap stored top row first
    // gives its height without the sign.
    std::int64_t width = 0;
    std::int64_t height = 0;
    // A bitmap's bit count and compression (bytes 28-29 and 30-33 of a header
    // of 40 bytes or more); 0 for the other kinds.
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
};

// The kind the first bytes name by their signature; none for another.
std::optional<PictureKind> pictureKindOf(std::string_view bytes);

// The kind and size the header declares; none for bytes of no kind the
// decoder reads, or a header cut before its size. A JPEG's size is that of its
// first frame header, found by walking the segments in front of it.
std::optional<DeclaredPicture> declaredPicture(std::string_view bytes);

// The start-of-scan markers of a JPEG, counted in one pass over its segments
// and entropy-coded data (stuffed and restart bytes skipped); 0 for bytes that
// are no JPEG.
std::size_t jpegScanCount(std::string_view bytes);

// Whether every Huffman table of a JPEG holds at most the 256 codes a table
// has room for (true for bytes that are no JPEG). The decoder writes the codes
// of a larger one past its table, so such a JPEG is refused before it runs.
bool jpegTablesFit(std::string_view bytes);

// Whether a PNG's first IDAT chunk is empty (false for bytes that are no PNG
// or hold no IDAT). The decoder copies such a chunk's nothing to a buffer it
// has not yet made, which the language leaves undefined, so such a PNG is
// refused before it runs.
bool pngFirstDataEmpty(std::string_view bytes);

}  // namespace orvantix
