#include "platform/core/text_rules.h"

#include <cmath>
#include <limits>

namespace orvantix {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
    const auto first = static_cast<unsigned char>(text[pos]);
    const Utf8Lead lead = utf8Lead(first);
    if (lead.length == 1) {
        ch = first;
        return 1;
    }
    ch = invalidByteBase + first;
    if (lead.length == 0 || text.size() - pos < lead.length) return 1;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < lead.secondLow || second > lead.secondHigh) return 1;
    char32_t value = lead.value;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        if (!isContinuation(byte)) return 1;
        value = (value << 6) | (byte & 0x3F);
    }
    ch = value;
    return lead.length;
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

namespace {

// Whether a character could steer a terminal or turn the text's direction:
// the C0 controls and DEL, the C1 controls as code points and as lone bytes
// (a terminal may take either as a control), and the bidi embeddings,
// overrides and isolates.
bool steersTheDisplay(char32_t ch) {
    return ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F) ||
           (ch >= invalidByteBase + 0x80 && ch <= invalidByteBase + 0x9F) ||
           (ch >= 0x202A && ch <= 0x202E) || (ch >= 0x2066 && ch <= 0x2069);
}

}  // namespace

std::string asOwnMessage(std::string_view systemText) {
    std::string text(systemText);
    if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

std::string printableText(std::string_view text) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    char32_t ch = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t length = decodeCharacter(text, pos, ch);
        if (!steersTheDisplay(ch)) {
            shown.append(text.substr(pos, length));
        } else {
            for (std::size_t i = pos; i < pos + length; ++i) {
                const auto byte = static_cast<unsigned char>(text[i]);
                shown += "\\x";
                shown += hex[byte >> 4];
                shown += hex[byte & 0xF];
            }
        }
        pos += length;
    }
    return shown;
}

}  // namespace orvantix
