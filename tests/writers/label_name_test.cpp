#include "writers/label_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "support/bitmap_builder.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

const LocalTime aMoment{2024, 3, 7, 9, 5, 2};

std::string writeTable(OutputFormat format, int width, int height,
                       const std::vector<PixelWord>& words, const std::string& name) {
    std::string text;
    DataFileWriter writer;
    writer.labelName = name;
    writer.openInMemory(
        text, "big.bmp", format,
        BitmapInfo{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, 54},
        [] { return aMoment; });
    for (const PixelWord word : words) writer.putPixel(word);
    EXPECT_TRUE(writer.close().complete());
    return text;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

std::string capitals(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    return text;
}

// The labels a table defines: the head label and those of its label lines,
// each without its ":" and in capitals, as Bascom compares names.
std::set<std::string> labelsOf(const std::string& text) {
    std::set<std::string> labels;
    for (const std::string& line : linesOf(text)) {
        const bool head = line.find("'originalname: ") != std::string::npos;
        if (!head && !line.ends_with("'Longdatareadhelper")) continue;
        labels.insert(capitals(line.substr(0, line.find(':'))));
    }
    return labels;
}

TEST(LabelName, TakesBascomNamesWhoseLabelsFitAndNoOthers) {
    const struct {
        std::string name;
        LabelNameFault fault;
    } cases[] = {
        {"logo", LabelNameFault::none},
        {"L", LabelNameFault::none},
        {"Logo_Small2", LabelNameFault::none},
        {"logo_", LabelNameFault::none},
        {"abcdefghijklmnop", LabelNameFault::none},  // 16: "abcdefghijklmnop_22:" fills 20
        {"abcdefghijklmnopq", LabelNameFault::tooLong},
        {"", LabelNameFault::empty},
        {"2logo", LabelNameFault::firstNotALetter},
        {"_logo", LabelNameFault::firstNotALetter},
        {"lo-go", LabelNameFault::notANameCharacter},
        {"lo go", LabelNameFault::notANameCharacter},
        {"gr\xC3\xB6\xC3\x9F"
         "e",
         LabelNameFault::notANameCharacter},
        {"logo:", LabelNameFault::notANameCharacter},
        {"logo_2", LabelNameFault::endsLikeALabel},
        {"a_b_10", LabelNameFault::endsLikeALabel},
        {"bildname", LabelNameFault::headLabel},
        {"BildName", LabelNameFault::headLabel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(labelNameFault(c.name), c.fault);
        EXPECT_EQ(labelNameFaultText(c.fault, c.name).empty(), c.fault == LabelNameFault::none);
    }
    EXPECT_EQ(longestLabelName, 16u);
    EXPECT_EQ(labelNameFaultText(LabelNameFault::tooLong, "abcdefghijklmnopq"),
              "the name 'abcdefghijklmnopq' is 17 characters long; at most 16 leave room for "
              "its longest label, abcdefghijklmnop_22:");
    EXPECT_EQ(labelNameFaultText(LabelNameFault::tooLong, std::string(1 << 20, 'a')),
              "the name '" + std::string(40, 'a') +
                  "...' is 1048576 characters long; at most 16 leave room for its longest "
                  "label, " +
                  std::string(16, 'a') + "_22:");
    EXPECT_EQ(labelNameFaultText(LabelNameFault::notANameCharacter, "a\x1b[2J"),
              "the name 'a\\x1B[2J' holds a character other than the letters A to Z, digits and _");
}

// The named table is the unnamed one with its head label and label fields
// changed, and nothing else: the data lines and where the labels stand.
TEST(LabelName, NamesTheHeadLabelAndEveryLabelLineAndChangesNoOtherLine) {
    const std::vector<PixelWord> words = test::wordsOf(test::randomPixels(3, 176 * 132));
    for (const OutputFormat format : allFormats) {
        SCOPED_TRACE(menuEntryOf(format));
        const std::vector<std::string> plain = linesOf(writeTable(format, 176, 132, words, ""));
        const std::string text = writeTable(format, 176, 132, words, "logo");
        const std::vector<std::string> named = linesOf(text);
        ASSERT_EQ(named.size(), plain.size());
        EXPECT_EQ(text.find('\0'), std::string::npos);
        EXPECT_EQ(named[1], "logo:         'originalname: big.bmp");
        unsigned labels = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            if (i == 1) continue;
            if (!plain[i].ends_with("'Longdatareadhelper")) {
                EXPECT_EQ(named[i], plain[i]) << "line " << i + 1;
                continue;
            }
            ++labels;
            const std::string field = "logo_" + std::to_string(labels) + ":";
            EXPECT_EQ(named[i], field + std::string(20 - field.size(), ' ') +
                                    "           'Longdatareadhelper");
        }
        if (format != OutputFormat::runTriples) {
            EXPECT_EQ(labels, 7u);
        }
        EXPECT_GT(labels, 6u);
    }
}

// Pixels that all differ give format 3 its most labels, 22; the longest name
// still fits its last label into the field, with no blank to spare.
TEST(LabelName, TheLongestNameFillsTheFieldWithTheMostLabelsATableHolds) {
    std::vector<PixelWord> words(176 * 132);
    std::iota(words.begin(), words.end(), PixelWord{0});
    const std::string text =
        writeTable(OutputFormat::runTriples, 176, 132, words, "abcdefghijklmnop");
    EXPECT_EQ(mostLabelLines(), 22u);
    EXPECT_NE(text.find("\r\nabcdefghijklmnop_22:           'Longdatareadhelper\r\n"),
              std::string::npos);
    EXPECT_EQ(text.find("_23:"), std::string::npos);
}

// Any two names the rules take, however alike, give tables with no label in
// common, letter case not counting.
TEST(LabelName, TablesOfDifferentNamesShareNoLabel) {
    const std::vector<PixelWord> words = test::wordsOf(test::randomPixels(7, 176 * 40));
    const std::vector<std::string> names = {"a", "a1", "a_", "a__b", "A1", "a_x", "ab", "a_1x"};
    std::vector<std::set<std::string>> labels;
    for (const std::string& name : names) {
        ASSERT_EQ(labelNameFault(name), LabelNameFault::none) << name;
        labels.push_back(labelsOf(writeTable(OutputFormat::runTriples, 176, 40, words, name)));
        ASSERT_GT(labels.back().size(), 3u) << name;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        for (std::size_t j = i + 1; j < names.size(); ++j) {
            if (capitals(names[i]) == capitals(names[j])) continue;  // one name to Bascom
            std::vector<std::string> shared;
            std::set_intersection(labels[i].begin(), labels[i].end(), labels[j].begin(),
                                  labels[j].end(), std::back_inserter(shared));
            EXPECT_TRUE(shared.empty())
                << names[i] << " and " << names[j] << " share " << shared.front();
        }
    }
}

}  // namespace
}  // namespace orvantix
