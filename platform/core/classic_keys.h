#pragma once
// The classic PC keyboard's codes for the keys that give no character, with
// their Shift, Ctrl and Alt forms, and the codes Alt gives with the keys of
// the main block. Every console backend turns its key events into KeyCodes
// through this one table.

#include <cstdint>
#include <optional>

#include "platform/core/console_codes.h"

namespace orvantix {

enum class NamedKey : std::uint8_t {
    up,
    down,
    right,
    left,
    home,
    end,
    pageUp,
    pageDown,
    insert,
    del,
    centre,  // keypad 5 with Num Lock off
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
};

// Modifier bits as terminals encode them in "1 + bits".
namespace modifiers {
constexpr int shift = 1;
constexpr int alt = 2;
constexpr int ctrl = 4;
constexpr int meta = 8;  // counts as Alt
}  // namespace modifiers

// The code of key with the modifiers held (Alt, or else Ctrl, or else Shift
// decides); none where the classic table has no code for that combination.
std::optional<KeyCode> namedKeyCode(NamedKey key, int modifierBits);

// The scan code Alt gives with the unshifted key that types byte (a letter in
// either case, a digit, punctuation, Enter, Tab, Backspace); 0 for any other.
int altScanCode(std::uint8_t byte);

}  // namespace orvantix
