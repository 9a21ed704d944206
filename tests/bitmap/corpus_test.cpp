// Bitmaps written by other programs and a public test suite: every file the
// check accepts must give exactly the words listed beside it, also through a
// whole data file, and every other file must be refused with the listed message.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "platform/core/console_screen.h"
#include "platform/core/file_numbers.h"
#include "platform/core/scripted_device.h"
#include "shell/refusal_overlay.h"
#include "support/data_file_decoder.h"
#include "support/real_system.h"
#include "support/row_text.h"
#include "support/temp_directory.h"
#include "writers/data_file_writer.h"

namespace orvantix {
namespace {

namespace fs = std::filesystem;
using test::trimmedRight;

// The directory configured into the build, or the one ORVANTIX_CORPUS_DIR
// names when the tests run, as the fuzzing script takes it.
fs::path corpusDirectory() {
    const char* chosen = std::getenv("ORVANTIX_CORPUS_DIR");
    return chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : fs::path(ORVANTIX_CORPUS_DIR);
}

const fs::path corpus = corpusDirectory();

bool haveCorpus() { return fs::is_regular_file(corpus / "bmpsuite.tsv"); }

#define SKIP_WITHOUT_CORPUS()                                                                   \
    if (!haveCorpus())                                                                          \
    GTEST_SKIP() << "The bitmap corpus is not at " << corpus.string()                           \
                 << "; name it in ORVANTIX_CORPUS_DIR (in the environment or when configuring)" \
                 << " to run these tests"

using Row = std::map<std::string, std::string>;

std::vector<std::string> splitTabs(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    return fields;
}

// The rows of a table, keyed by its header names, with the file's full path.
std::vector<Row> readTable(const std::string& table, const fs::path& folder) {
    std::ifstream in(corpus / table);
    std::string line;
    std::getline(in, line);
    const std::vector<std::string> names = splitTabs(line);
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = splitTabs(line);
        Row row;
        for (std::size_t i = 0; i < names.size() && i < fields.size(); ++i)
            row[names[i]] = fields[i];
        row["path"] = (folder / row["file"]).string();
        if (row["words"] != "-") row["wordsPath"] = (folder / row["words"]).string();
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> copiedFiles() {
    std::vector<Row> rows = readTable("writers.tsv", corpus / "writers");
    for (Row& row : readTable("bmpsuite.tsv", corpus / "bmpsuite"))
        if (row["copied"] == "yes") rows.push_back(row);
    return rows;
}

std::vector<PixelWord> readWordsFile(const std::string& path) {
    std::ifstream in(path);
    std::vector<PixelWord> words;
    for (unsigned value = 0; in >> value;) words.push_back(static_cast<PixelWord>(value));
    return words;
}

std::string expectedMessage(const std::string& verdict) {
    const std::string indent16(16, ' ');
    if (verdict == "size")
        return indent16 + "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!";
    if (verdict == "format") return std::string(25, ' ') + "Falsches Bildformat!!!!";
    if (verdict.rfind("bitcount:", 0) == 0)
        return indent16 + verdict.substr(9) + "Bit Bitmap - you can only use 24Bit Bitmaps";
    return "";
}

// What the browser shows: width, height and bit count when the signature, the
// header size byte and the planes byte are those of a usable bitmap.
BitmapInfo expectedProbe(Row& row) {
    if (row["bytes0-1"] != "BM" || row["byte14"] != "40" || row["planes26"] != "1") return {};
    return BitmapInfo{static_cast<std::uint16_t>(std::stoul(row["width16"])),
                      static_cast<std::uint16_t>(std::stoul(row["height16"])),
                      static_cast<std::uint8_t>(std::stoul(row["bitcount28"]))};
}

struct Conversion {
    std::vector<PixelWord> words;
    bool ranShort = false;
};

Conversion readPixels(ByteReader& reader, const BitmapInfo& info) {
    PixelReader pixels;
    pixels.skipToPixels(reader, info);
    Conversion out;
    for (int i = 0; i < info.width * info.height; ++i) out.words.push_back(pixels.readPixel());
    out.ranShort = pixels.ranShort();
    return out;
}

// The words as a format-1 data file carries them, read back from the file.
test::DecodedDataFile convertToFormat1(const std::vector<PixelWord>& words,
                                       const BitmapInfo& info) {
    const test::TemporaryDirectory dir;
    DataFileWriter writer;
    writer.open(test::realSystem(), "pic.bmp", OutputFormat::words, info,
                [] { return LocalTime{2024, 5, 6, 7, 8, 9}; });
    for (const PixelWord word : words) writer.putPixel(word);
    const DataFileResult result = writer.close();
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(result.bytesWritten, 2 + 2 * words.size());
    return test::decodeDataFile(test::readFile("pic.bmp_16.txt"), 1);
}

TEST(Corpus, EveryFileIsAcceptedWithItsWordsOrRefusedWithItsMessage) {
    SKIP_WITHOUT_CORPUS();
    std::size_t checked = 0, withWords = 0;
    for (Row& row : copiedFiles()) {
        SCOPED_TRACE(row["path"] + " (" + row["verdict"] + ")");
        ASSERT_EQ(fs::file_size(row["path"]), std::stoul(row["size"]));

        FileNumbers files(test::realSystem());
        EXPECT_EQ(probeBitmap(files, 1, row["path"]), expectedProbe(row));

        ScriptedDevice device;
        ConsoleScreen screen{device};
        ByteReader reader;
        ASSERT_TRUE(reader.open(test::realSystem(), row["path"]));
        const auto info = checkChosenBitmap(reader, screen);
        ++checked;
        if (row["verdict"] != "accept") {
            EXPECT_FALSE(info.has_value());
            EXPECT_EQ(trimmedRight(screen.rowText(4)), expectedMessage(row["verdict"]));
            continue;
        }
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->pixelDataOffset, std::stoul(row["bfOffBits"]));
        if (row["words"] == "-") continue;  // the colour-table files, checked below
        ++withWords;
        const std::vector<PixelWord> expected = readWordsFile(row["wordsPath"]);
        ASSERT_EQ(expected.size(), std::size_t{info->width} * info->height);
        const Conversion read = readPixels(reader, *info);
        EXPECT_EQ(read.words, expected);
        EXPECT_FALSE(read.ranShort);

        const test::DecodedDataFile decoded = convertToFormat1(read.words, *info);
        ASSERT_TRUE(decoded.ok()) << decoded.problem;
        EXPECT_EQ(decoded.words, expected);
        EXPECT_EQ(decoded.width, info->width);
        EXPECT_EQ(decoded.height, info->height);
    }
    EXPECT_EQ(checked, 177u) << "every copied file of both tables";
    EXPECT_EQ(withWords, 38u);
}

// The same picture as g/rgb24.bmp behind a colour table of 256 or 300 entries.
TEST(Corpus, PicturesBehindAColourTableAreReadFromTheirPixelOffset) {
    SKIP_WITHOUT_CORPUS();
    const fs::path suite = corpus / "bmpsuite";
    const std::vector<PixelWord> expected = readWordsFile((suite / "g/rgb24.words").string());
    ASSERT_EQ(expected.size(), 127u * 64u);
    for (const auto& [name, offset] :
         {std::pair{"g/rgb24pal.bmp", 1078u}, std::pair{"q/rgb24largepal.bmp", 1254u}}) {
        SCOPED_TRACE(name);
        ByteReader reader;
        ASSERT_TRUE(reader.open(test::realSystem(), (suite / name).string()));
        const HeaderCheck check = checkHeader(reader);
        ASSERT_TRUE(check.accepted());
        EXPECT_EQ(check.info.pixelDataOffset, offset);
        PixelReader pixels;
        pixels.skipToPixels(reader, check.info);
        EXPECT_EQ(reader.position(), offset);
        std::vector<PixelWord> words;
        for (std::size_t i = 0; i < expected.size(); ++i) words.push_back(pixels.readPixel());
        EXPECT_EQ(words, expected);
        EXPECT_FALSE(pixels.ranShort());
    }
}

}  // namespace
}  // namespace orvantix
