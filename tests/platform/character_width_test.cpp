/*
 * Checks how many columns a character takes and what a screen cell shows for it. A table of
 * samples pins characterWidth to 1, 2, 0 or -1, the last for controls, surrogates, unassigned code
 * points and values past the end of Unicode. The other tests hold displayedCharacter to its
 * answers in the C locale and walk the range table itself, because the lookup relies on its order.
 */
#include "platform/core/character_width.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/core/character_width_table.h"

namespace orvantix {
namespace {

struct WidthCase {
    char32_t ch;
    int width;
    const char* what;
};

constexpr WidthCase widthCases[] = {
    {U'A', 1, "ASCII letter"},
    {U'\u00E9', 1, "Latin-1 letter"},
    {U'\u00AD', 1, "soft hyphen, a format character shown as a hyphen"},
    {U'\u0600', 1, "prepended concatenation mark"},
    {U'\u2500', 1, "box drawing"},
    {U'\uE000', 1, "private use"},
    {U'\u4E2D', 2, "CJK ideograph"},
    {U'\uFF21', 2, "fullwidth letter"},
    {U'\U0001F600', 2, "emoji with emoji presentation"},
    {U'\U00020000', 2, "ideograph beyond the first plane"},
    {U'\u3248', 2, "circled number on a black square"},
    {U'\u4DC0', 2, "hexagram symbol"},
    {U'\u0301', 0, "combining accent"},
    {U'\u20DD', 0, "enclosing mark"},
    {U'\u200B', 0, "zero-width space"},
    {U'\u200D', 0, "zero-width joiner"},
    {U'\u1160', 0, "Hangul medial vowel"},
    {U'\u11FF', 0, "Hangul final consonant"},
    {U'\u0007', -1, "C0 control"},
    {U'\u007F', -1, "DEL"},
    {U'\u0085', -1, "C1 control"},
    {U'\u2028', -1, "line separator"},
    {char32_t{0xD800}, -1, "surrogate"},
    {U'\u0378', -1, "unassigned"},
    {char32_t{0x2A6E0}, -1, "unassigned in a wide block"},
    {U'\U0010FFFF', -1, "noncharacter"},
    {char32_t{0x110000}, -1, "past the last code point"},
};

TEST(CharacterWidth, EachKindOfCharacterTakesItsColumns) {
    for (const WidthCase& c : widthCases) EXPECT_EQ(characterWidth(c.ch), c.width) << c.what;
}

// The width comes from the program's own table, never from the C library's
// locale, so a program started in the plain C locale shows the same cells.
TEST(CharacterWidth, TheLocaleDoesNotChangeWhatACellShows) {
    // The name is copied into a string because the next setlocale call may overwrite the storage
    // that the returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(displayedCharacter(U'\u00E9'), U'\u00E9');
    EXPECT_EQ(displayedCharacter(U'\u03BB'), U'\u03BB');
    // This ideograph has width 2 in the table above, and the replacement character is shown in its
    // place.
    EXPECT_EQ(displayedCharacter(U'\u4E2D'), U'\uFFFD');
    std::setlocale(LC_ALL, previous.c_str());
}

// The search assumes sorted ranges that neither overlap nor hold width 1.
TEST(CharacterWidth, TheTableIsSortedWithoutOverlapsOrOneColumnRanges) {
    char32_t next = 0;
    for (const widthTable::Range& r : widthTable::ranges) {
        EXPECT_GE(r.first, next);
        EXPECT_LE(r.first, r.last);
        EXPECT_NE(r.width, 1);
        // Ranges include their last code point, so one ending at 0x036F lets the next begin at
        // 0x0370 at the earliest; ranges may touch but not share a code point.
        next = r.last + 1;
    }
    // next is now one past the last range, so this bound keeps the table from reaching beyond
    // 0x10FFFF.
    EXPECT_LE(next, char32_t{0x110000});
}

}  // namespace
}  // namespace orvantix
