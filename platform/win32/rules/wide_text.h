#pragma once
// Names between the system's UTF-16 and the program's UTF-8. A name that is not
// valid UTF-16 (a surrogate without its partner) keeps that surrogate as the
// three bytes its code would have in UTF-8, so the name comes back unchanged
// and can be opened again. Pure, so it is tested on every build.

#include <string>
#include <string_view>

namespace orvantix::win32 {

// Whether u is the first or the second unit of a UTF-16 pair; a code past
// U+FFFF (as a char32_t may hold) is neither.
constexpr bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
constexpr bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Every unit of wide becomes UTF-8; pairs become one four-byte character and
// lone surrogates three bytes of their own (ED A0 80 to ED BF BF).
std::string utf8FromWide(std::u16string_view wide);

// The reverse of utf8FromWide, lone surrogates included. A byte that starts no
// character of that form (which no name from the system gives) becomes U+FFFD.
std::u16string wideFromUtf8(std::string_view text);

}  // namespace orvantix::win32
