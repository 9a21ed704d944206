// The places outside C++ that offer the formats, the bash completion and the
// web page, offer exactly those of the format table, by name, number and
// ending, so a format added to the table and missing there fails here.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

std::string sourceFile(const std::string& relativePath) {
    std::ifstream in(std::string(ORVANTIX_SOURCE_DIR) + "/" + relativePath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> wordsOf(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

TEST(FormatTable, TheCompletionOffersEveryFormatByNameAndNumber) {
    const std::string script = sourceFile("shell-completion/orvantix.bash");
    ASSERT_FALSE(script.empty());
    std::smatch found;
    ASSERT_TRUE(std::regex_search(
        script, found,
        std::regex(R"re(-f \| --format\)\s*COMPREPLY=\(\$\(compgen -W "([^"]*)")re")))
        << "the completion of --format's value";
    std::vector<std::string> expected;
    for (const FormatFacts& facts : formatFacts) expected.emplace_back(facts.name);
    for (const FormatFacts& facts : formatFacts)
        expected.push_back(std::to_string(menuEntryOf(facts.format)));
    EXPECT_EQ(wordsOf(found[1].str()), expected);
}

TEST(FormatTable, ThePageOffersEveryFormatByNumberWithItsEnding) {
    const std::string page = sourceFile("web/site/index.html");
    ASSERT_FALSE(page.empty());
    const std::regex choice(
        R"re(<input type="radio" name="format" id="format-(\d+)" value="(\d+)"[^>]*>\s*<label for="format-(\d+)">(.*?)</label>)re");
    std::vector<std::string> numbers;
    std::vector<std::string> endings;
    for (auto at = std::sregex_iterator(page.begin(), page.end(), choice);
         at != std::sregex_iterator(); ++at) {
        const std::smatch& radio = *at;
        EXPECT_EQ(radio[1].str(), radio[2].str());
        EXPECT_EQ(radio[1].str(), radio[3].str());
        numbers.push_back(radio[2].str());
        std::smatch code;
        const std::string label = radio[4].str();
        endings.push_back(std::regex_search(label, code, std::regex("<code>([^<]*)</code>"))
                              ? code[1].str()
                              : "");
    }
    std::vector<std::string> expectedNumbers;
    std::vector<std::string> expectedEndings;
    for (const FormatFacts& facts : formatFacts) {
        expectedNumbers.push_back(std::to_string(menuEntryOf(facts.format)));
        expectedEndings.emplace_back(facts.ending);
    }
    EXPECT_EQ(numbers, expectedNumbers);
    EXPECT_EQ(endings, expectedEndings);
    // No other radio of the format group stands anywhere on the page.
    const std::regex anyChoice(R"(name="format")");
    EXPECT_EQ(std::distance(std::sregex_iterator(page.begin(), page.end(), anyChoice),
                            std::sregex_iterator()),
              static_cast<long>(std::size(formatFacts)));
}

// Every format's facts are whole: a name, a menu text, an ending, a frame, a
// writer and an entry the reader can take apart, and its number finds it.
TEST(FormatTable, EveryFormatHasEveryFactAndIsFoundByItsNumber) {
    for (const FormatFacts& facts : formatFacts) {
        SCOPED_TRACE(std::string(facts.name));
        EXPECT_FALSE(facts.name.empty());
        EXPECT_FALSE(facts.menuText.empty());
        EXPECT_TRUE(facts.ending.ends_with(".txt"));
        EXPECT_TRUE(facts.resolutionText.starts_with("'"));
        EXPECT_NE(facts.putPixel, nullptr);
        EXPECT_GE(facts.entry.numbers,
                  (facts.entry.wordAsBytes ? 2 : 1) + (facts.entry.countsRuns ? 1 : 0));
        EXPECT_EQ(formatOfMenuEntry(menuEntryOf(facts.format)), facts.format);
        EXPECT_EQ(&factsOf(facts.format), &facts);
    }
    EXPECT_EQ(formatOfMenuEntry(0), std::nullopt);
    EXPECT_EQ(formatOfMenuEntry(static_cast<int>(std::size(formatFacts)) + 1), std::nullopt);
}

}  // namespace
}  // namespace orvantix
