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

// What a UTF-8 lead byte starts: the length of the character in bytes (0 for a
// byte that cannot start one: continuation bytes, C0, C1 and F5 to FF), the
// value bits the byte carries, and the range allowed for the byte after it,
// narrower after E0, ED, F0 and F4 to rule out overlong forms, surrogates and
// values past U+10FFFF.
struct Utf8Lead {
    std::uint8_t length = 0;
    char32_t value = 0;
    std::uint8_t secondLow = 0x80;
    std::uint8_t secondHigh = 0xBF;
};

constexpr Utf8Lead utf8Lead(std::uint8_t byte) {
    Utf8Lead lead;
    if (byte < 0x80) {
        lead.length = 1;
        lead.value = byte;
    } else if (byte >= 0xC2 && byte <= 0xDF) {
        lead.length = 2;
        lead.value = byte & 0x1F;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        lead.length = 3;
        lead.value = byte & 0x0F;
        if (byte == 0xE0) lead.secondLow = 0xA0;
        if (byte == 0xED) lead.secondHigh = 0x9F;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        lead.length = 4;
        lead.value = byte & 0x07;
        if (byte == 0xF0) lead.secondLow = 0x90;
        if (byte == 0xF4) lead.secondHigh = 0x8F;
    }
    return lead;
}

// Decodes the character that starts at byte pos of text into ch and returns its
// length in bytes (1 to 4). pos must be below text.size().
std::size_t decodeCharacter(std::string_view text, std::size_t pos, char32_t& ch);

// Appends ch as UTF-8 (one to four bytes); a surrogate code is written in
// three bytes like any other code below U+10000.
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
// n modulo 2 to the power of widthBits: n itself from 64 bits up, 0 for a
// width of 0 or less (a number of no bits has only the value 0).
constexpr std::uint64_t maskToWidth(std::uint64_t n, int widthBits) {
    if (widthBits <= 0) return 0;
    if (widthBits >= 64) return n;
    return n & ((std::uint64_t{1} << widthBits) - 1);
}
// Decimal digits of an unsigned value, no sign, blank or leading zero.
std::string unsignedText(std::uint64_t n);

// Control characters (C0, DEL and C1, as code points or as lone bytes) and the
// bidi overrides shown as \xNN, a byte each, so that a name or argument
// repeated in a message cannot send sequences to the terminal or reorder what
// it shows.
std::string printableText(std::string_view text);
// A message of the system as the program's own are written: its first letter
// in lower case when a lower-case letter follows it ("No such file" becomes
// "no such file"), so an abbreviation such as "I/O" or "EOF" stays as it is.
std::string asOwnMessage(std::string_view systemText);
// Nearest integer, a tie going to the even neighbour (2.5 -> 2, 3.5 -> 4).
long long roundHalfEven(long double value);

}  // namespace orvantix
