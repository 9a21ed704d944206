#include "platform/core/text_rules.h"
#include "support/real_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/clock.h"

namespace orvantix {
namespace {

using namespace std::string_literals;

struct DecodeCase {
    std::string bytes;
    std::vector<char32_t> characters;  // one entry per character, in order
};

TEST(TextRules, DecodesValidUtf8AndCountsEveryInvalidByteAsOneCharacter) {
    const char32_t bad = invalidByteBase;
    const std::vector<DecodeCase> cases = {
        {"abc", {U'a', U'b', U'c'}},
        {"a\0b"s, {U'a', 0, U'b'}},
        {"\xC3\xA9", {U'\u00E9'}},
        {"\xE2\x82\xAC", {U'\u20AC'}},
        {"\xF0\x9F\x98\x80", {U'\U0001F600'}},
        {"\xF4\x8F\xBF\xBF", {U'\U0010FFFF'}},
        {"\xEF\xBF\xBF", {U'\uFFFF'}},
        {"\xFF", {bad + 0xFF}},
        {"\x80x", {bad + 0x80, U'x'}},                           // stray continuation
        {"\xC3", {bad + 0xC3}},                                  // sequence cut off by the end
        {"\xC3x", {bad + 0xC3, U'x'}},                           // bad continuation
        {"\xE2\x82", {bad + 0xE2, bad + 0x82}},                  // two of three bytes
        {"\xC0\xAF", {bad + 0xC0, bad + 0xAF}},                  // overlong "/"
        {"\xC1\xBF", {bad + 0xC1, bad + 0xBF}},                  // overlong
        {"\xE0\x80\xAF", {bad + 0xE0, bad + 0x80, bad + 0xAF}},  // overlong, three bytes
        {"\xF0\x8F\xBF\xBF", {bad + 0xF0, bad + 0x8F, bad + 0xBF, bad + 0xBF}},  // overlong
        {"\xED\xA0\x80", {bad + 0xED, bad + 0xA0, bad + 0x80}},                  // surrogate U+D800
        {"\xF4\x90\x80\x80", {bad + 0xF4, bad + 0x90, bad + 0x80, bad + 0x80}},  // > U+10FFFF
        {"\xF5\x80\x80\x80", {bad + 0xF5, bad + 0x80, bad + 0x80, bad + 0x80}},
        {"\xE2\x82\xACz\xFE\xC3\xA9", {U'\u20AC', U'z', bad + 0xFE, U'\u00E9'}},
    };
    for (const auto& c : cases) {
        std::vector<char32_t> decoded;
        std::size_t pos = 0;
        while (pos < c.bytes.size()) {
            char32_t ch = 0;
            const std::size_t used = decodeCharacter(c.bytes, pos, ch);
            ASSERT_GE(used, 1u);
            decoded.push_back(ch);
            pos += used;
        }
        EXPECT_EQ(pos, c.bytes.size());
        EXPECT_EQ(decoded, c.characters) << "bytes of length " << c.bytes.size();
        EXPECT_EQ(textLength(c.bytes), c.characters.size());
    }
}

struct CutCase {
    const char* what;
    std::string text;
    long long p;  // position for midChars; unused by first/last
    long long n;
    std::string first;
    std::string last;
    std::string mid;
};

// Every character that could steer the terminal or turn the text's direction
// is written \xNN a byte each; letters whose UTF-8 holds bytes 80 to 9F stay.
TEST(TextRules, PrintableTextEscapesControlsC1AndBidiOverridesOnly) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"logo.bmp", "logo.bmp"},
        {"a\x1b[2J\r\n\x7f", "a\\x1B[2J\\x0D\\x0A\\x7F"},
        {"c1\xc2\x9b"
         "2J",
         "c1\\xC2\\x9B2J"},
        {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xC2\\x80\\xC2\\x9F\xc2\xa0"},
        {"\x9b"
         "2J\x80\x9f",
         "\\x9B2J\\x80\\x9F"},
        {"\xa0\xff\xc2", "\xa0\xff\xc2"},
        {"\xe2\x82\xac \xd0\x96 \xc3\xa9", "\xe2\x82\xac \xd0\x96 \xc3\xa9"},
        {"\xe2\x80\xaa\xe2\x80\xae", "\\xE2\\x80\\xAA\\xE2\\x80\\xAE"},
        {"\xe2\x81\xa6\xe2\x81\xa9", "\\xE2\\x81\\xA6\\xE2\\x81\\xA9"},
        {"\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa",
         "\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa"},
        {"\xe2\x80", "\xe2\\x80"},
    };
    for (const auto& c : cases) EXPECT_EQ(printableText(c.text), c.shown) << c.shown;
}

TEST(TextRules, SystemMessagesBeginInLowerCaseUnlessTheyBeginWithAnAbbreviation) {
    const struct {
        std::string text;
        std::string own;
    } cases[] = {
        {"Too many levels of symbolic links", "too many levels of symbolic links"},
        {"No such file or directory", "no such file or directory"},
        {"Input/output error", "input/output error"},
        {"I/O error", "I/O error"},
        {"EOF reached", "EOF reached"},
        {"already lower", "already lower"},
        {"\xc3\x9c" "berlauf", "\xc3\x9c" "berlauf"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(asOwnMessage(c.text), c.own) << c.text;
}

TEST(TextRules, CutsCountCharactersAndNeverSplitOne) {
    const std::string path40(40, 'p');
    const std::string mixed = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // a é € 😀 z
    const std::vector<CutCase> cases = {
        {"plain", "abcdef", 2, 3, "abc", "def", "bcd"},
        {"n zero", "abcdef", 1, 0, "", "", ""},
        {"n negative", "abcdef", 3, -1, "", "", "cdef"},
        {"n past the end", "abc", 2, 10, "abc", "abc", "bc"},
        {"n equal to length", "abc", 1, 3, "abc", "abc", "abc"},
        {"empty text", "", 1, 2, "", "", ""},
        {"40-character path, 71 wanted", path40, 1, 71, path40, path40, path40},
        {"multi-byte", mixed, 2, 2, "a\xC3\xA9", "\xF0\x9F\x98\x80z", "\xC3\xA9\xE2\x82\xAC"},
        {"multi-byte to the end", mixed, 4, 2, "a\xC3\xA9", "\xF0\x9F\x98\x80z",
         "\xF0\x9F\x98\x80z"},
        {"invalid bytes are characters", "\xFF\xFE\xC3\xA9", 2, 2, "\xFF\xFE", "\xFE\xC3\xA9"s,
         "\xFE\xC3\xA9"},
        {"NULs are characters", "a\0\0b"s, 2, 2, "a\0"s, "\0b"s, "\0\0"s},
        {"p at the last character", "abc", 3, 1, "a", "c", "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstChars(c.text, c.n), c.first);
        EXPECT_EQ(lastChars(c.text, c.n), c.last);
        EXPECT_EQ(midChars(c.text, c.p, c.n), c.mid);
    }
}

TEST(TextRules, MidCharsIsEmptyOutsideTheText) {
    EXPECT_EQ(midChars("abc", 0, 2), "");
    EXPECT_EQ(midChars("abc", -5, 2), "");
    EXPECT_EQ(midChars("abc", 4, 1), "");
    EXPECT_EQ(midChars("a\xC3\xA9", 3, 1), "");  // two characters, three bytes
    EXPECT_EQ(midChars("abc", 2, 0), "");
    EXPECT_EQ(midChars("abc", 2, (1LL << 62)), "bc");
}

TEST(TextRules, BlanksAndUnsignedNumbers) {
    EXPECT_EQ(blanks(0), "");
    EXPECT_EQ(blanks(-3), "");
    EXPECT_EQ(blanks(3), "   ");
    EXPECT_EQ(unsignedText(0), "0");
    EXPECT_EQ(unsignedText(12), "12");
    EXPECT_EQ(unsignedText(4294967295u), "4294967295");
}

TEST(TextRules, RoundsToNearestWithTiesToEven) {
    const std::vector<std::pair<long double, long long>> cases = {
        {12.5L, 12},
        {13.5L, 14},
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {36.5L, 36},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {2.4999L, 2},
        {2.5001L, 3},
        {-2.5001L, -3},
        {7.0L, 7},
        {0.0L, 0},
        {99.99L, 100},
        // Needs the 64-bit mantissa: in double precision the .5 would be lost.
        {1e18L + 0.5L, 1000000000000000000LL},
        {1e18L + 1.5L, 1000000000000000002LL},
    };
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(roundHalfEven(value), expected) << static_cast<double>(value);
    }
}

TEST(ClockText, FormatsDateAsMonthDayYearAndTimeOnTheTwentyFourHourClock) {
    const LocalTime t{2024, 3, 7, 21, 5, 9};
    EXPECT_EQ(dateText(t), "03-07-2024");
    EXPECT_EQ(timeText(t), "21:05:09");
    EXPECT_EQ(midChars(dateText(t), 4, 2), "07");  // the day
    EXPECT_EQ(lastChars(dateText(t), 4), "2024");  // the year
    EXPECT_EQ(dateText(LocalTime{987, 12, 31, 0, 0, 0}), "12-31-0987");
    EXPECT_EQ(timeText(LocalTime{987, 12, 31, 0, 0, 0}), "00:00:00");
}

#ifndef _WIN32
// Restores the time zone of the process when a test has set its own.
class TimeZoneGuard {
public:
    explicit TimeZoneGuard(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            saved_ = old;
            hadOne_ = true;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZoneGuard() {
        if (hadOne_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadOne_ = false;
};

bool sameMoment(const LocalTime& t, const std::tm& parts) {
    return t.year == parts.tm_year + 1900 && t.month == parts.tm_mon + 1 &&
           t.day == parts.tm_mday && t.hour == parts.tm_hour && t.minute == parts.tm_min &&
           t.second == parts.tm_sec;
}

TEST(ClockText, ReadsTheLocalTimeOfTheProcessTimeZone) {
    const TimeZoneGuard zone("XYZ-05:30");  // five and a half hours east of UTC
    const std::time_t before = std::time(nullptr);
    const LocalTime t = test::realSystem().localTime();
    const std::time_t after = std::time(nullptr);
    bool matched = false;
    for (std::time_t s = before; s <= after && !matched; ++s) {
        const std::time_t shifted = s + 5 * 3600 + 30 * 60;
        std::tm parts{};
        gmtime_r(&shifted, &parts);
        matched = sameMoment(t, parts);
    }
    EXPECT_TRUE(matched) << dateText(t) << " " << timeText(t);
}

#else
TEST(ClockText, ReadsTheLocalTimeOfTheProcessTimeZone) {
    GTEST_SKIP() << "POSIX only: the time zone from TZ; Windows takes the system's own";
}
#endif

}  // namespace
}  // namespace orvantix
