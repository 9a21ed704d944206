/*
 * Checks a text field of fixed width that fills its unused end with NULs. assign replaces what the
 * field holds and append continues after it, both cutting at the width, which counts characters
 * and not bytes. content gives the text before the padding, and text gives the whole width with
 * it.
 */
#include "platform/core/fixed_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvantix {
namespace {

using namespace std::string_literals;

TEST(FixedField, LabelFieldHoldsStampNumberAndColonThenNuls) {
    FixedField label(20);
    label.assign("03072024210509");
    label.append("12");
    label.append(":");
    EXPECT_EQ(label.content(), "0307202421050912:");
    // 14 digits, 2 digits and the colon make 17 characters, so 3 NULs fill up the 20. The s suffix
    // keeps them in the expected string; a plain literal would end at the first NUL.
    EXPECT_EQ(label.text(), "0307202421050912:\0\0\0"s);
    EXPECT_EQ(label.text().size(), 20u);
}

// One row: assigned goes into a field of the given width, then the appended texts in order, and
// content and text are what the field must give back.
struct AssignCase {
    const char* what;
    std::size_t width;
    std::string assigned;
    std::vector<std::string> appended;
    std::string content;
    std::string text;  // all width characters
};

// In the row about splitting, "ab", a two-byte and a three-byte character fill width 4 with 7
// bytes, and the x is dropped. In the row on appended NULs, "b\0c" adds only its b, and the d then
// follows directly.
TEST(FixedField, AssignAndAppendCountCharactersAndStopAtTheFirstNul) {
    const std::string full58(58, 'n');
    const std::vector<AssignCase> cases = {
        {"empty assignment is all NUL", 4, "", {}, "", "\0\0\0\0"s},
        {"longer text is cut", 4, "abcdef", {}, "abcd", "abcd"},
        {"exact fit", 3, "abc", {}, "abc", "abc"},
        {"content ends at a NUL", 6, "ab\0cd"s, {}, "ab", "ab\0\0\0\0"s},
        {"appending to a full field changes nothing", 58, full58, {"more"}, full58, full58},
        {"append stops at the width", 5, "abc", {"defg"}, "abcde", "abcde"},
        {"appended text stops at its NUL", 6, "a", {"b\0c"s, "d"}, "abd", "abd\0\0\0"s},
        {"widths are in characters",
         3,
         "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F",
         {},
         "\xC3\xA4\xC3\xB6\xC3\xBC",
         "\xC3\xA4\xC3\xB6\xC3\xBC"},
        {"a cut never splits a character",
         4,
         "ab",
         {"\xC3\xA9\xE2\x82\xACx"},
         "ab\xC3\xA9\xE2\x82\xAC",
         "ab\xC3\xA9\xE2\x82\xAC"},
        {"NULs behind multi-byte content",
         3,
         "\xE2\x82\xAC",
         {},
         "\xE2\x82\xAC",
         "\xE2\x82\xAC\0\0"s},
        {"an invalid byte is one character", 2, "\xFF\xFE\xFD", {}, "\xFF\xFE", "\xFF\xFE"},
        {"reassignment replaces", 4, "abcd", {}, "abcd", "abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixedField field(c.width);
        field.assign("zzzzzzzzzzzzzzzz");  // whatever was there before goes
        field.assign(c.assigned);
        for (const auto& more : c.appended) field.append(more);
        EXPECT_EQ(field.content(), c.content);
        EXPECT_EQ(field.text(), c.text);
    }
}

TEST(FixedField, AssigningAnotherFieldTakesItsContentOnly) {
    FixedField stamp(20);
    stamp.assign("01022023040506");
    FixedField label(20);
    // If the NULs counted as content, the field would now be full and the "1" below would be lost.
    // Instead 14 characters become 15, with 5 NULs behind them.
    label.assign(stamp.text());  // all 20 characters, 6 of them NUL
    label.append("1");
    EXPECT_EQ(label.content(), "010220230405061");
    EXPECT_EQ(label.text(), "010220230405061\0\0\0\0\0"s);
}

}  // namespace
}  // namespace orvantix
