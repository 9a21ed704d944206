#include "platform/core/character_width.h"

#include <algorithm>
#include <iterator>

#include "platform/core/character_width_table.h"
#include "platform/core/console_codes.h"
#include "platform/core/text_rules.h"

namespace orvantix {

// Printable ASCII needs no look-up; everything else is found among the sorted
// ranges of characters that do not take one column, or takes one.
int characterWidth(char32_t ch) {
    if (ch >= 0x20 && ch < 0x7F) return 1;
    if (ch > 0x10FFFF) return -1;
    const auto* end = std::end(widthTable::ranges);
    const auto* range = std::upper_bound(
        std::begin(widthTable::ranges), end, ch,
        [](char32_t value, const widthTable::Range& r) { return value < r.first; });
    if (range == std::begin(widthTable::ranges)) return 1;
    --range;
    return ch <= range->last ? range->width : 1;
}

char32_t displayedCharacter(char32_t ch) {
    if (ch == 0) return U' ';
    if (ch >= 0x20 && ch < 0x7F) return ch;
    if (ch >= invalidByteBase) return substituteCharacter;
    return characterWidth(ch) == 1 ? ch : substituteCharacter;
}

}  // namespace orvantix
