// The compact reading sorts by eight folded bytes at a time; whatever the
// names, it must give the order that a plain comparison by the rule gives,
// and keep every name whole across the blocks it gathers them in.

#include "platform/core/directory_reading.h"

#include "platform/core/directory_lister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace orvantix {
namespace {

std::vector<std::string> sortedByReading(const std::vector<std::string>& names) {
    DirectoryReading reading;
    for (const std::string& name : names) reading.add(name, attributes::archive);
    reading.finish();
    std::vector<std::string> sorted;
    for (std::size_t i = 0; i < reading.size(); ++i) sorted.emplace_back(reading.name(i));
    return sorted;
}

std::vector<std::string> sortedByRule(std::vector<std::string> names) {
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return comesBefore(a, b); });
    return names;
}

TEST(DirectoryReading, SortsAsTheRuleDoes) {
    const std::string longStart(300, 'q');
    const struct {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {"letters folded, ties by bytes",
         {"b.bmp", "A.bmp", "a.bmp", "B.BMP", "_x"},
         {"A.bmp", "a.bmp", "B.BMP", "b.bmp", "_x"}},
        {"a name before its continuations, at every length",
         {"picture-0000001.bmp", "picture-0000001", "picture-", "picture", "picture-00000010"},
         {"picture", "picture-", "picture-0000001", "picture-0000001.bmp", "picture-00000010"}},
        {"common beginnings longer than eight bytes",
         {"holiday-at-the-sea-2.bmp", "holiday-at-the-sea-10.bmp", "holiday-at-the-SEA-1.bmp"},
         {"holiday-at-the-SEA-1.bmp", "holiday-at-the-sea-10.bmp", "holiday-at-the-sea-2.bmp"}},
        {"bytes above ASCII after all of it, unfolded",
         {"\xc3\xa9t\xc3\xa9.bmp", "zebra.bmp", "\xc3\x89T\xc3\x89.bmp", "Zebra.bmp"},
         {"Zebra.bmp", "zebra.bmp", "\xc3\x89T\xc3\x89.bmp", "\xc3\xa9t\xc3\xa9.bmp"}},
        {"long names equal up to their last byte",
         {longStart + "b", longStart + "B", longStart + "a", longStart},
         {longStart, longStart + "a", longStart + "B", longStart + "b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sortedByReading(c.names), c.expected);
        EXPECT_EQ(sortedByRule(c.names), c.expected);
    }
}

TEST(DirectoryReading, PutsDotAndDotDotFirstAndKeepsFlagsAndLookups) {
    DirectoryReading reading;
    reading.add("zz", 0, entryLookups::followLink);
    reading.add("..", attributes::directory);
    reading.add("AA", attributes::device);
    reading.add(".", attributes::directory);
    reading.add("-", attributes::archive | attributes::hidden, entryLookups::readOnly);
    reading.finish();
    const struct {
        const char* name;
        unsigned flags;
        std::uint8_t lookups;
    } expected[] = {{".", attributes::directory, 0},
                    {"..", attributes::directory, 0},
                    {"-", attributes::archive | attributes::hidden, entryLookups::readOnly},
                    {"AA", attributes::device, 0},
                    {"zz", 0, entryLookups::followLink}};
    ASSERT_EQ(reading.size(), std::size(expected));
    for (std::size_t i = 0; i < reading.size(); ++i) {
        EXPECT_EQ(reading.name(i), expected[i].name);
        EXPECT_EQ(reading.flags(i), expected[i].flags);
        EXPECT_EQ(reading.lookups(i), expected[i].lookups);
    }
}

// Names drawn from a small alphabet of letters in both cases, digits and a
// byte above ASCII share long beginnings and fold onto each other often.
TEST(DirectoryReading, ManyNamesOfFewCharactersSortAsTheRuleDoes) {
    std::mt19937 random(11);
    const std::string alphabet = "aAbB0.\xe4";
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(1, 24);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) {
        std::string name = i % 3 == 0 ? "picture-" : "";
        for (int n = length(random); n > 0; --n) name += alphabet[letter(random)];
        if (name != "." && name != "..") names.push_back(name);
    }
    EXPECT_EQ(sortedByReading(names), sortedByRule(names));
}

// Enough long names to fill several gathering blocks, so names land at the
// ends and starts of blocks.
TEST(DirectoryReading, NamesAcrossManyBlocksStayWhole) {
    std::vector<std::string> names;
    for (int i = 0; i < 8000; ++i)
        names.push_back(std::string(static_cast<std::size_t>(40 + i % 215), 'a' + i % 26) +
                        std::to_string(i));
    EXPECT_EQ(sortedByReading(names), sortedByRule(names));
}

}  // namespace
}  // namespace orvantix
