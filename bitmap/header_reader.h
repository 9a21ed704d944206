#pragma once
// Reading a bitmap's header byte by byte and deciding whether it can be
// converted. Pure: the refusal's overlay on the screen is the shell's
// (shell/refusal_overlay.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bitmap/bitmap_info.h"

namespace orvantix {

class ByteReader;
class FileNumbers;

enum class Refusal { size, bitCount, format };

// The verdict of the header tests without any output: the refusal (none when
// accepted), the picture on acceptance, and the byte at offset 28 that the
// bit-count refusal shows.
struct HeaderCheck {
    std::optional<Refusal> refusal;
    BitmapInfo info;
    std::uint8_t bitCount = 0;
    bool accepted() const { return !refusal.has_value(); }
};

// Opens name under number, reads its header, closes it on every path. Returns
// all zero for a file that is not a bitmap of the recognised kind; no size or
// bit-count test, no message. Only width, height and bitCount are filled; the
// pixel-data offset stays 0 (the browser shows no use for it).
BitmapInfo probeBitmap(FileNumbers& files, int number, const std::string& name);

// The tests of the chosen file in their order, reading from its first byte and
// stopping at the first that fails. On acceptance the reader stands at offset
// 29 and info carries the pixel-data offset of bytes 10 to 13.
HeaderCheck checkHeader(ByteReader& reader);

// The message text of a refusal (after the number, for the bit-count refusal).
std::string_view refusalMessage(Refusal refusal);

}  // namespace orvantix
