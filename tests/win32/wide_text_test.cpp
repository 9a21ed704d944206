#include "platform/win32/rules/wide_text.h"

#include <gtest/gtest.h>

#include <string>

namespace orvantix::win32 {
namespace {

struct NameCase {
    const char* label;
    std::u16string wide;
    std::string utf8;
};

// Names as the system gives them and as the program holds them.
const NameCase nameCases[] = {
    {"ASCII", u"logo.bmp", "logo.bmp"},
    {"empty", u"", ""},
    {"two-byte characters", u"B\u00e4r.bmp", "B\xc3\xa4r.bmp"},
    {"three-byte character", u"\u20ac", "\xe2\x82\xac"},
    {"a pair above U+FFFF", u"\U0001F600.bmp", "\xf0\x9f\x98\x80.bmp"},
    {"a lone high surrogate", std::u16string{u'a', char16_t(0xD83D), u'b'}, "a\xed\xa0\xbd" "b"},
    {"a lone low surrogate", std::u16string{char16_t(0xDE00)}, "\xed\xb8\x80"},
    {"a low before a high", std::u16string{char16_t(0xDC00), char16_t(0xD800)},
     "\xed\xb0\x80\xed\xa0\x80"},
    {"a high at the end", std::u16string{u'x', char16_t(0xDBFF)}, "x\xed\xaf\xbf"},
    {"two highs then a low", std::u16string{char16_t(0xD800), char16_t(0xD83D), char16_t(0xDE00)},
     "\xed\xa0\x80\xf0\x9f\x98\x80"},
};

TEST(WideText, NamesTurnIntoUtf8AndBackUnchanged) {
    for (const NameCase& c : nameCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
    }
}

TEST(WideText, EveryUnitPairRoundTrips) {
    // Every code unit, alone and followed by each kind of unit, survives both ways.
    for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
        for (const char16_t next : {u'a', char16_t(0xD800), char16_t(0xDC00), char16_t(0xFFFF)}) {
            const std::u16string wide{static_cast<char16_t>(unit), next};
            ASSERT_EQ(wideFromUtf8(utf8FromWide(wide)), wide) << "unit " << std::uint32_t{unit};
        }
    }
}

TEST(WideText, BytesNoNameHasBecomeReplacementCharacters) {
    const struct {
        const char* label;
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"a stray continuation byte", "a\x80z", u"a\uFFFDz"},
        {"a cut two-byte character", "\xc3", u"\uFFFD"},
        {"an overlong slash", "\xc0\xaf", u"\uFFFD\uFFFD"},
        {"an overlong three-byte form", "\xe0\x80\xaf", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"a lead byte F5", "\xf5", u"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide);
    }
}

TEST(WideText, SurrogateHalvesJoinedTextuallyBecomeOnePair) {
    // A name ending in a high surrogate with text starting with a low one.
    EXPECT_EQ(wideFromUtf8("\xed\xa0\xbd\xed\xb8\x80"), u"\U0001F600");
}

}  // namespace
}  // namespace orvantix::win32
