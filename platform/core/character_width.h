#pragma once
// How many columns a character takes, from a table built into the program, so
// the answer is the same on every system and in every locale.

namespace orvantix {

// 1 for most characters, 2 for wide ones, 0 for combining and format
// characters, -1 for those that are not printable (controls, separators,
// surrogates, unassigned code points and values past U+10FFFF).
int characterWidth(char32_t ch);

// The character a cell shows: a blank for NUL, U+FFFD for controls, invalid
// bytes and every character whose display width is not one column.
char32_t displayedCharacter(char32_t ch);

}  // namespace orvantix
