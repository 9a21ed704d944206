#include "shell/refusal_overlay.h"

#include "conversion/picture_conversion.h"
#include "platform/core/console_codes.h"
#include "platform/core/console_screen.h"
#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

constexpr int refusalPauseMs = 1000;

int indentOf(Refusal refusal) { return refusal == Refusal::format ? 25 : 16; }

}  // namespace

std::optional<BitmapInfo> checkChosenBitmap(ByteReader& reader, ConsoleScreen& screen) {
    const PictureVerdict verdict = checkBitmap(reader);
    if (verdict.accepted()) return verdict.picture.info;
    showRefusal(screen, *verdict.refusal, verdict.bitCount);
    return std::nullopt;
}

// No clearing and no positioning: the three line ends in black scroll the
// screen as needed, and the message's own line end brings in a row in its colours.
void showRefusal(ConsoleScreen& screen, Refusal refusal, std::uint8_t bitCount) {
    screen.setColor(colours::black, colours::black);
    for (int i = 0; i < 3; ++i) screen.newLine();
    screen.print(blanks(indentOf(refusal)));
    screen.setColor(colours::lightRed, colours::blue);
    screen.print(refusalText(refusal, bitCount));
    screen.newLine();
    screen.pause(refusalPauseMs);
}

}  // namespace orvantix
