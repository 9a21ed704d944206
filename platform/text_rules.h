#pragma once
// The rules of the program's text values. A text is a byte string; a character is
// one Unicode code point of its UTF-8 form, and a byte that is not part of a valid
// UTF-8 sequence counts as one character of its own. Every length and cutting rule
// counts such characters, so a cut never splits one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvantix {

// Code points from here up stand for one invalid byte (invalidByteBase + byte).
constexpr char32_t invalidByteBase = 0x110000;

// Decodes the character that starts at byte pos of text into ch and returns its
// length in bytes (1 to 4). pos must be below text.size().
std::size_t decodeCharacter(std::string_view text, std::size_t pos, char32_t& ch);

// Appends ch as UTF-8 (one to four bytes).
void appendCharacter(std::string& out, char32_t ch);

// Number of characters, NULs included.
std::size_t textLength(std::string_view text);
// The whole text when n is at least its length; empty when n is 0 or less.
std::string firstChars(std::string_view text, long long n);
std::string lastChars(std::string_view text, long long n);
// count characters from position p (from 1); empty when p < 1, p > length or
// count == 0; a negative count or one past the end gives everything from p on.
std::string midChars(std::string_view text, long long p, long long count);
// n blanks; empty when n is 0 or less.
std::string blanks(long long n);
// Decimal digits of an unsigned value, no sign, blank or leading zero.
std::string unsignedText(std::uint64_t n);
// Nearest integer, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(long double value);

}  // namespace orvantix
