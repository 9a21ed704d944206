#include "platform/text_rules.h"

#include <cmath>
#include <limits>

namespace orvantix {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The allowed range of the second byte after a lead byte; the narrower ranges
// after E0, ED, F0 and F4 rule out overlong forms, surrogates and values past U+10FFFF.
void secondByteRange(unsigned char lead, unsigned char& low, unsigned char& high) {
    low = 0x80;
    high = 0xBF;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
}

// Byte offset of the character after the first n characters; text.size() when
// the text has n characters or fewer.
std::size_t offsetAfterChars(std::string_view text, long long n) {
    std::size_t pos = 0;
    char32_t ch = 0;
    for (long long i = 0; i < n && pos < text.size(); ++i) pos += decodeCharacter(text, pos, ch);
    return pos;
}

}  // namespace

std::size_t decodeCharacter(std::string_view text, std::size_t pos, char32_t& ch) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    ch = invalidByteBase + lead;
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ch = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
    } else {
        return 1;
    }
    if (text.size() - pos < length) return 1;
    unsigned char low = 0;
    unsigned char high = 0;
    secondByteRange(lead, low, high);
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(byte)) return 1;
        value = (value << 6) | (byte & 0x3F);
    }
    ch = value;
    return length;
}

std::size_t textLength(std::string_view text) {
    std::size_t count = 0;
    char32_t ch = 0;
    for (std::size_t pos = 0; pos < text.size(); ++count) pos += decodeCharacter(text, pos, ch);
    return count;
}

std::string firstChars(std::string_view text, long long n) {
    if (n <= 0) return {};
    return std::string(text.substr(0, offsetAfterChars(text, n)));
}

std::string lastChars(std::string_view text, long long n) {
    if (n <= 0) return {};
    const auto length = static_cast<long long>(textLength(text));
    if (n >= length) return std::string(text);
    return std::string(text.substr(offsetAfterChars(text, length - n)));
}

std::string midChars(std::string_view text, long long p, long long count) {
    const auto length = static_cast<long long>(textLength(text));
    if (p < 1 || p > length || count == 0) return {};
    const std::string_view rest = text.substr(offsetAfterChars(text, p - 1));
    if (count < 0 || count > length - (p - 1)) return std::string(rest);
    return std::string(rest.substr(0, offsetAfterChars(rest, count)));
}

std::string blanks(long long n) {
    if (n <= 0) return {};
    return std::string(static_cast<std::size_t>(n), ' ');
}

std::string unsignedText(std::uint64_t n) { return std::to_string(n); }

// Works on the exact fraction rather than the floating-point rounding mode, so
// the result does not depend on how the environment was set up. Values outside
// the range of long long give its nearest limit; NaN gives 0.
long long roundHalfEven(long double value) {
    if (std::isnan(value)) return 0;
    constexpr auto lowest = std::numeric_limits<long long>::min();
    constexpr auto highest = std::numeric_limits<long long>::max();
    if (value <= static_cast<long double>(lowest)) return lowest;
    if (value >= static_cast<long double>(highest)) return highest;
    const long double below = std::floor(value);
    const long double fraction = value - below;
    auto result = static_cast<long long>(below);
    if (fraction > 0.5L || (fraction == 0.5L && result % 2 != 0)) ++result;
    return result;
}

void appendCharacter(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

}  // namespace orvantix
