#pragma once
// The refusal of a chosen bitmap as the screen shows it: the message over the
// browser as it was left, and the pause before the browser comes back.

#include <cstdint>
#include <optional>

#include "bitmap/bitmap_info.h"
#include "bitmap/header_reader.h"

namespace orvantix {

class ByteReader;
class ConsoleScreen;

// checkHeader, and on refusal its message on the screen (showRefusal). On
// refusal the 1000 ms pause is over when it returns; the file stays open for
// the caller to close.
std::optional<BitmapInfo> checkChosenBitmap(ByteReader& reader, ConsoleScreen& screen);

// Prints the refusal at the cursor, as the browser left the screen, then pauses
// 1000 ms (a key ends the pause early and stays queued). bitCount is shown
// before the message of the bit-count refusal only.
void showRefusal(ConsoleScreen& screen, Refusal refusal, std::uint8_t bitCount);

}  // namespace orvantix
