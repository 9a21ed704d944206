#pragma once
// Reading a bitmap's header byte by byte and deciding whether it can be converted.

#include <optional>
#include <string>

#include "bitmap/bitmap_info.h"

namespace orvantix {

class ByteReader;
class ConsoleScreen;
class FileNumbers;

enum class Refusal { size, bitCount, format };

// Opens name under number, reads its header, closes it on every path. Returns
// all zero for a file that is not a bitmap of the recognised kind; no size or
// bit-count test, no message.
BitmapInfo probeBitmap(FileNumbers& files, int number, const std::string& name);

// The full test of the chosen file, read from its first byte. On acceptance the
// reader stands at offset 29. On refusal the message has been shown and its
// 1000 ms pause is over; the file stays open for the caller to close.
std::optional<BitmapInfo> checkChosenBitmap(ByteReader& reader, ConsoleScreen& screen);

// Prints the refusal at the cursor, as the browser left the screen, then pauses.
void showRefusal(ConsoleScreen& screen, Refusal refusal, std::uint8_t bitCount);

}  // namespace orvantix
