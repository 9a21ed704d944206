#include "platform/win32/rules/wide_text.h"

#include <cstdint>

#include "platform/core/text_rules.h"

namespace orvantix::win32 {

namespace {

constexpr char16_t replacement = u'\uFFFD';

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
// and its length; 0 when the bytes there start no such character. The core's
// lead-byte rules apply, except that ED may be followed by A0 to BF as well:
// those are the surrogates, which a name from the system may hold alone.
std::size_t decodeAt(std::string_view text, std::size_t pos, char32_t& ch) {
    const auto first = static_cast<std::uint8_t>(text[pos]);
    Utf8Lead lead = utf8Lead(first);
    if (first == 0xED) lead.secondHigh = 0xBF;
    if (lead.length == 0 || text.size() - pos < lead.length) return 0;
    if (lead.length > 1) {
        const auto second = static_cast<std::uint8_t>(text[pos + 1]);
        if (second < lead.secondLow || second > lead.secondHigh) return 0;
    }
    char32_t value = lead.value;
    for (std::size_t i = 1; i < lead.length; ++i) {
        const auto byte = static_cast<std::uint8_t>(text[pos + i]);
        if ((byte & 0xC0) != 0x80) return 0;
        value = (value << 6) | (byte & 0x3F);
    }
    ch = value;
    return lead.length;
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
