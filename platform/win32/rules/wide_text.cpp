#include "platform/win32/rules/wide_text.h"

#include <cstdint>

#include "platform/core/text_rules.h"

namespace orvantix::win32 {

namespace {

constexpr char16_t replacement = u'\uFFFD';

bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void appendWide(std::u16string& out, char32_t ch) {
    if (ch < 0x10000) {
        out += static_cast<char16_t>(ch);
        return;
    }
    ch -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (ch >> 10));
    out += static_cast<char16_t>(0xDC00 + (ch & 0x3FF));
}

// The character at pos in the form utf8FromWide writes, surrogates included,
// and its length; 0 when the bytes there start no such character.
std::size_t decodeAt(std::string_view text, std::size_t pos, char32_t& ch) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[pos + i]); };
    const auto continuation = [&](std::size_t i) {
        return pos + i < text.size() && (byte(i) & 0xC0) == 0x80;
    };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        ch = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF && continuation(1)) {
        ch = (char32_t{lead} & 0x1F) << 6 | (byte(1) & 0x3F);
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF && continuation(1) && continuation(2)) {
        ch = (char32_t{lead} & 0x0F) << 12 | char32_t{byte(1) & 0x3Fu} << 6 | (byte(2) & 0x3F);
        return ch >= 0x800 ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continuation(1) && continuation(2) && continuation(3)) {
        ch = (char32_t{lead} & 0x07) << 18 | char32_t{byte(1) & 0x3Fu} << 12 |
             char32_t{byte(2) & 0x3Fu} << 6 | (byte(3) & 0x3F);
        return ch >= 0x10000 && ch <= 0x10FFFF ? 4 : 0;
    }
    return 0;
}

}  // namespace

std::string utf8FromWide(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const char32_t unit = wide[i];
        if (isHighSurrogate(unit) && i + 1 < wide.size() && isLowSurrogate(wide[i + 1])) {
            appendCharacter(out, 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00));
            ++i;
        } else {
            // A lone surrogate is written like any other code below U+10000:
            // that is what keeps it.
            appendCharacter(out, unit);
        }
    }
    return out;
}

// A high and a low surrogate written one after the other (as two names joined
// could give) become the pair again, so the result is valid UTF-16 where it can be.
std::u16string wideFromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        char32_t ch = 0;
        const std::size_t length = decodeAt(text, pos, ch);
        if (length == 0) {
            out += replacement;
            ++pos;
            continue;
        }
        pos += length;
        if (isLowSurrogate(ch) && !out.empty() && isHighSurrogate(out.back())) {
            out += static_cast<char16_t>(ch);  // completes the pair before it
        } else {
            appendWide(out, ch);
        }
    }
    return out;
}

}  // namespace orvantix::win32
