#include "writers/data_file_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "platform/core/file_numbers.h"
#include "support/bitmap_builder.h"
#include "support/data_file_decoder.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::RunTriple;

const LocalTime aMoment{2024, 3, 7, 9, 5, 2};
const std::string aStamp = "03072024090502";
const std::string crlf = "\r\n";
const std::string rule = "'" + std::string(81, '#');

struct Converted {
    std::string text;
    DataFileResult result;
};

// Writes the words as a data file in a scratch directory and reads it back.
Converted convert(const std::string& source, OutputFormat format, int width, int height,
                  const std::vector<PixelWord>& words, LocalTime moment = aMoment) {
    const test::TemporaryDirectory dir;
    DataFileWriter writer;
    writer.open(
        test::realSystem(), source, format,
        BitmapInfo{static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 24, 54},
        [moment] { return moment; });
    for (const PixelWord word : words) writer.putPixel(word);
    Converted out;
    out.result = writer.close();
    out.text = test::readFile(source + std::string(destinationEnding(format)));
    return out;
}

std::string lines(std::initializer_list<std::string> all) {
    std::string text;
    for (const std::string& line : all) text += line + crlf;
    return text;
}

std::string header(OutputFormat format, const std::string& source, int width, int height) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::string name = "bildname:     'originalname: " + source;
    const std::string dimensions = "data " + std::to_string(width) + ", " + std::to_string(height);
    switch (format) {
        case OutputFormat::words:
            return lines({rule, name, "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: " + size,
                          "", dimensions});
        case OutputFormat::bytePairs:
            return lines(
                {rule, name, "'Konvertiertes Bitmap - Aufloesung: " + size, "", dimensions});
        case OutputFormat::runTriples:
            break;
    }
    return lines({rule, name, "'In RLE Konvertiertes Bitmap - Aufloesung: " + size,
                  "'Datenformat: HighByte, LowByte, Run Count", "", dimensions});
}

std::string trailer() { return lines({"'End of Bitmap", rule}); }

TEST(DataFileWriter, TheTwoPixelLogoInAllThreeFormatsFromItsBitmap) {
    // Red, then white, as stored in logo.bmp; read through the header check and
    // the pixel reader as a conversion does.
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(
        test::writeFile("logo.bmp", test::buildBitmap24(2, 1, {{255, 0, 0}, {255, 255, 255}})));
    const struct {
        OutputFormat format;
        const char* file;
        std::string text;
        std::uint32_t count;
    } cases[] = {
        {OutputFormat::words, "logo.bmp_16.txt",
         header(OutputFormat::words, "logo.bmp", 2, 1) + lines({"data 63488%, 65535%"}) + trailer(),
         6},
        {OutputFormat::bytePairs, "logo.bmp.txt",
         header(OutputFormat::bytePairs, "logo.bmp", 2, 1) + lines({"data 248, 0, 255, 255"}) +
             trailer(),
         6},
        {OutputFormat::runTriples, "logo.bmp_RLE.txt",
         header(OutputFormat::runTriples, "logo.bmp", 2, 1) +
             lines({"data 248, 0, 0, 255, 255, 0"}) + trailer(),
         8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ByteReader reader;
        ASSERT_TRUE(reader.open(test::realSystem(), "logo.bmp"));
        const HeaderCheck check = checkHeader(reader);
        ASSERT_TRUE(check.accepted());
        PixelReader pixels;
        pixels.skipToPixels(reader, check.info);
        DataFileWriter writer;
        writer.open(test::realSystem(), "logo.bmp", c.format, check.info, [] { return aMoment; });
        for (int i = 0; i < 2; ++i) writer.putPixel(pixels.readPixel());
        const DataFileResult result = writer.close();
        EXPECT_EQ(result.bytesWritten, c.count);
        EXPECT_TRUE(result.complete());
        EXPECT_EQ(test::readFile(c.file), c.text);
    }
    EXPECT_EQ(test::entryNames(dir.path()),
              (std::vector<std::string>{"logo.bmp", "logo.bmp.txt", "logo.bmp_16.txt",
                                        "logo.bmp_RLE.txt"}));
}

TEST(DataFileWriter, ASinglePixel) {
    const struct {
        OutputFormat format;
        std::string dataLine;
        std::uint32_t count;
    } cases[] = {{OutputFormat::words, "data 0%", 4},
                 {OutputFormat::bytePairs, "data 0, 0", 4},
                 {OutputFormat::runTriples, "data 0, 0, 0", 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(menuEntryOf(c.format));
        const Converted out = convert("dot.bmp", c.format, 1, 1, {0});
        EXPECT_EQ(out.text, header(c.format, "dot.bmp", 1, 1) + lines({c.dataLine}) + trailer());
        EXPECT_EQ(out.result.bytesWritten, c.count);
    }
}

TEST(RawFormats, EightWordsMakeOneLineAndANinthStartsTheNext) {
    const std::vector<PixelWord> eight = {63488, 65535, 0, 2016, 31, 2081, 63488, 63488};
    const std::string wordLine = "data 63488%, 65535%, 0%, 2016%, 31%, 2081%, 63488%, 63488%";
    const std::string byteLine =
        "data 248, 0, 255, 255, 0, 0, 7, 224, 0, 31, 8, 33, 248, 0, 248, 0";
    EXPECT_EQ(convert("p.bmp", OutputFormat::words, 8, 1, eight).text,
              header(OutputFormat::words, "p.bmp", 8, 1) + lines({wordLine}) + trailer());
    EXPECT_EQ(convert("p.bmp", OutputFormat::bytePairs, 8, 1, eight).text,
              header(OutputFormat::bytePairs, "p.bmp", 8, 1) + lines({byteLine}) + trailer());

    std::vector<PixelWord> nine = eight;
    nine.push_back(256);
    const Converted words = convert("p.bmp", OutputFormat::words, 3, 3, nine);
    EXPECT_EQ(words.text, header(OutputFormat::words, "p.bmp", 3, 3) +
                              lines({wordLine, "data 256%"}) + trailer());
    EXPECT_EQ(words.result.bytesWritten, 20u);
    const Converted bytes = convert("p.bmp", OutputFormat::bytePairs, 3, 3, nine);
    EXPECT_EQ(bytes.text, header(OutputFormat::bytePairs, "p.bmp", 3, 3) +
                              lines({byteLine, "data 1, 0"}) + trailer());
    EXPECT_EQ(bytes.result.bytesWritten, 20u);
}

TEST(RawFormats, WordsAtTheByteLimits) {
    const std::vector<PixelWord> words = {0, 65535, 256, 255};
    EXPECT_EQ(convert("p.bmp", OutputFormat::words, 4, 1, words).text,
              header(OutputFormat::words, "p.bmp", 4, 1) + lines({"data 0%, 65535%, 256%, 255%"}) +
                  trailer());
    EXPECT_EQ(convert("p.bmp", OutputFormat::bytePairs, 4, 1, words).text,
              header(OutputFormat::bytePairs, "p.bmp", 4, 1) +
                  lines({"data 0, 0, 255, 255, 1, 0, 0, 255"}) + trailer());
}

TEST(RunLength, TheFourPixelExample) {
    const Converted out =
        convert("r.bmp", OutputFormat::runTriples, 4, 1, {63488, 63488, 31, 63488});
    EXPECT_EQ(out.text, header(OutputFormat::runTriples, "r.bmp", 4, 1) +
                            lines({"data 248, 0, 1, 0, 31, 0, 248, 0, 0"}) + trailer());
    EXPECT_EQ(out.result.bytesWritten, 11u);
}

TEST(RunLength, RunsEndAt256PixelsOrAtADifferentWord) {
    const auto run = [](std::size_t n, PixelWord word) { return std::vector<PixelWord>(n, word); };
    const auto join = [](std::vector<PixelWord> a, const std::vector<PixelWord>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const PixelWord a = 0x1234, b = 0xABCD;
    const struct {
        const char* name;
        std::vector<PixelWord> words;
        std::vector<RunTriple> triples;
    } cases[] = {
        {"two equal", run(2, a), {{0x12, 0x34, 1}}},
        {"two different", {a, b}, {{0x12, 0x34, 0}, {0xAB, 0xCD, 0}}},
        {"256 equal", run(256, a), {{0x12, 0x34, 255}}},
        {"257 equal", run(257, a), {{0x12, 0x34, 255}, {0x12, 0x34, 0}}},
        {"300 equal", run(300, a), {{0x12, 0x34, 255}, {0x12, 0x34, 43}}},
        {"512 equal", run(512, a), {{0x12, 0x34, 255}, {0x12, 0x34, 255}}},
        {"256 equal then another", join(run(256, a), {b}), {{0x12, 0x34, 255}, {0xAB, 0xCD, 0}}},
        {"255 equal, another, 2 equal",
         join(join(run(255, a), {b}), run(2, a)),
         {{0x12, 0x34, 254}, {0xAB, 0xCD, 0}, {0x12, 0x34, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Converted out = convert("r.bmp", OutputFormat::runTriples,
                                      static_cast<int>(c.words.size()), 1, c.words);
        const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 3);
        ASSERT_TRUE(decoded.ok()) << decoded.problem;
        EXPECT_EQ(decoded.triples, c.triples);
        EXPECT_EQ(decoded.words, c.words);
        EXPECT_EQ(out.result.bytesWritten, 2 + 3 * c.triples.size());
    }
}

TEST(DataFileWriter, NamesTheDestinationAfterTheSourceAsListed) {
    EXPECT_EQ(destinationEnding(OutputFormat::words), "_16.txt");
    EXPECT_EQ(destinationEnding(OutputFormat::bytePairs), ".txt");
    EXPECT_EQ(destinationEnding(OutputFormat::runTriples), "_RLE.txt");
    const Converted out = convert("My Pic.BMP", OutputFormat::words, 1, 1, {5});
    EXPECT_EQ(out.text,
              header(OutputFormat::words, "My Pic.BMP", 1, 1) + lines({"data 5%"}) + trailer());
}

// The name line's comment ends at the line's end: a control character of the
// name stands there as "?", so the name can never end the comment early. The
// destination keeps the name's own bytes.
TEST(DataFileWriter, ControlCharactersOfTheNameAreQuestionMarksInTheComment) {
    const struct {
        const char* what;
        std::string name;
        std::string inComment;
    } cases[] = {
        {"CR", "a\rb.bmp", "a?b.bmp"},
        {"LF", "a\nb.bmp", "a?b.bmp"},
        {"CR LF and code after it", "x\r\nprint 1.bmp", "x??print 1.bmp"},
        {"tab, ESC, BEL, backspace", "\t\x1b[31m\x07\b.bmp", "??[31m??.bmp"},
        {"DEL", "a\x7f.bmp", "a?.bmp"},
        {"C1 controls as UTF-8", "\xc2\x85\xc2\x9b.bmp", "??.bmp"},
        {"letters beyond ASCII stay", "\xc3\xa9\xce\xa9\xc2\xa0.bmp",
         "\xc3\xa9\xce\xa9\xc2\xa0.bmp"},
        {"invalid bytes stay", "\xff\x9b\xc0.bmp", "\xff\x9b\xc0.bmp"},
        {"a plain name stays", "My Pic.BMP", "My Pic.BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef _WIN32
        // Windows file names hold no C0 controls: those cases are for POSIX systems.
        if (std::any_of(c.name.begin(), c.name.end(), [](char ch) { return ch > 0 && ch < 0x20; }))
            continue;
#endif
        const Converted out = convert(c.name, OutputFormat::words, 1, 1, {5});
        EXPECT_EQ(out.text,
                  header(OutputFormat::words, c.inComment, 1, 1) + lines({"data 5%"}) + trailer());
        EXPECT_TRUE(out.result.complete());
    }
}

TEST(DataFileWriter, ALargestPictureHasNoBlanksInItsDimensions) {
    const Converted out =
        convert("big.bmp", OutputFormat::bytePairs, 176, 132, std::vector<PixelWord>(176 * 132, 7));
    const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 2);
    ASSERT_TRUE(decoded.ok()) << decoded.problem;
    EXPECT_NE(out.text.find(crlf + "data 176, 132" + crlf + "data 0, 7, 0, 7,"), std::string::npos);
}

TEST(LabelStamp, MonthDayYearHourMinuteSecond) {
    EXPECT_EQ(labelStamp(aMoment), aStamp);
    EXPECT_EQ(labelStamp({1999, 12, 31, 23, 59, 59}), "12311999235959");
    EXPECT_EQ(labelStamp({2025, 1, 1, 0, 0, 0}), "01012025000000");
}

TEST(LabelStamp, OpenTakesDateAndTimeFromOneReadingOfTheClock) {
    const test::TemporaryDirectory dir;
    int readings = 0;
    const LocalTimeSource clock = [&readings] {
        return ++readings == 1 ? LocalTime{2024, 12, 31, 23, 59, 59}
                               : LocalTime{2025, 1, 1, 0, 0, 0};
    };
    DataFileWriter writer;
    writer.open(test::realSystem(), "p.bmp", OutputFormat::words, BitmapInfo{1, 1, 24, 54}, clock);
    EXPECT_EQ(readings, 1);
    EXPECT_EQ(writer.stamp.text(), "12312024235959" + std::string(6, '\0'));
    writer.putPixel(0);
    EXPECT_TRUE(writer.close().complete());
}

std::string labelLine(const std::string& stamp, unsigned number, int nuls) {
    return stamp + std::to_string(number) + ":" +
           std::string(static_cast<std::size_t>(nuls), '\0') + "           'Longdatareadhelper";
}

TEST(Labels, TheLargestPictureInTheRawFormatsHasSevenLabels) {
    const auto pixels = test::randomPixels(3, 176 * 132);
    const std::vector<PixelWord> words = test::wordsOf(pixels);
    for (const OutputFormat format : {OutputFormat::words, OutputFormat::bytePairs}) {
        SCOPED_TRACE(menuEntryOf(format));
        const Converted out = convert("big.bmp", format, 176, 132, words);
        EXPECT_EQ(out.result.bytesWritten, 46466u);
        const test::DecodedDataFile decoded = test::decodeDataFile(out.text, format);
        ASSERT_TRUE(decoded.ok()) << decoded.problem;
        EXPECT_EQ(decoded.words, words);
        ASSERT_EQ(decoded.labels.size(), 7u);
        for (unsigned k = 0; k < 7; ++k) {
            EXPECT_EQ(decoded.labels[k].beforeDataLine * 8 + 1, 3065 + 3064 * k)
                << "label " << k + 1;
            EXPECT_EQ(decoded.labels[k].line, labelLine(aStamp, k + 1, 4));
        }
        // The first label line stands between data lines, ending the one before.
        const std::string firstLabel = labelLine(aStamp, 1, 4);
        EXPECT_NE(out.text.find(crlf + firstLabel + crlf + "data "), std::string::npos);
    }
}

TEST(Labels, OneColourInRunLengthGivesElevenLabels) {
    const Converted out = convert("flat.bmp", OutputFormat::runTriples, 176, 132,
                                  std::vector<PixelWord>(176 * 132, 0xF800));
    EXPECT_EQ(out.result.bytesWritten, 275u);
    const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 3);
    ASSERT_TRUE(decoded.ok()) << decoded.problem;
    std::vector<RunTriple> expected(90, RunTriple{0xF8, 0x00, 255});
    expected.push_back(RunTriple{0xF8, 0x00, 191});
    EXPECT_EQ(decoded.triples, expected);
    EXPECT_EQ(decoded.entriesPerLine.size(), 12u);
    ASSERT_EQ(decoded.labels.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k) EXPECT_EQ(decoded.labels[k].beforeDataLine, k + 1);
}

TEST(Labels, PixelsThatAllDifferTakeTheFirstLabelWithPixel1018) {
    std::vector<PixelWord> words(176 * 132);
    std::iota(words.begin(), words.end(), PixelWord{0});
    const test::TemporaryDirectory dir;
    {
        DataFileWriter writer;
        writer.open(test::realSystem(), "d.bmp", OutputFormat::runTriples,
                    BitmapInfo{176, 132, 24, 54}, [] { return aMoment; });
        for (std::size_t i = 0; i < 1017; ++i) writer.putPixel(words[i]);
        EXPECT_EQ(writer.labelCounter, 0);
        writer.putPixel(words[1017]);
        EXPECT_EQ(writer.labelCounter, 1);
    }
    const Converted out = convert("d.bmp", OutputFormat::runTriples, 176, 132, words);
    EXPECT_EQ(out.result.bytesWritten, 2u + 3u * 23232u);
    const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 3);
    ASSERT_TRUE(decoded.ok()) << decoded.problem;
    EXPECT_EQ(decoded.words, words);
    ASSERT_EQ(decoded.labels.size(), 22u);
    for (std::size_t k = 0; k < decoded.labels.size(); ++k)
        EXPECT_EQ(decoded.labels[k].beforeDataLine * 8 + 1, 1017 + 1016 * k) << "label " << k + 1;
    EXPECT_EQ(decoded.labels[0].line, labelLine(aStamp, 1, 4));
    EXPECT_EQ(decoded.labels[11].line, labelLine(aStamp, 12, 3));
}

TEST(Labels, AFileOfAtMost3064PixelsHasNone) {
    const Converted out =
        convert("p.bmp", OutputFormat::words, 8, 383, std::vector<PixelWord>(3064, 1));
    const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 1);
    ASSERT_TRUE(decoded.ok()) << decoded.problem;
    EXPECT_TRUE(decoded.labels.empty());
    EXPECT_EQ(decoded.entriesPerLine.size(), 383u);
}

// A second conversion with the same writer starts afresh: the files differ
// only in the stamps of their label lines.
TEST(Labels, EveryFileCountsItsLabelsFromOne) {
    const test::TemporaryDirectory dir;
    const std::vector<PixelWord> words = test::wordsOf(test::randomPixels(5, 100 * 100, 3));
    DataFileWriter writer;
    std::string texts[2];
    const LocalTime moments[2] = {aMoment, {2030, 11, 12, 13, 14, 15}};
    for (int i = 0; i < 2; ++i) {
        writer.open(test::realSystem(), "p.bmp", OutputFormat::runTriples,
                    BitmapInfo{100, 100, 24, 54}, [&] { return moments[i]; });
        for (const PixelWord word : words) writer.putPixel(word);
        EXPECT_TRUE(writer.close().complete());
        texts[i] = test::readFile("p.bmp_RLE.txt");
    }
    ASSERT_NE(texts[0].find(labelLine(aStamp, 1, 4)), std::string::npos);
    std::string second = texts[1];
    for (std::size_t at = 0; (at = second.find("11122030131415", at)) != std::string::npos;)
        second.replace(at, 14, aStamp);
    EXPECT_EQ(second, texts[0]);
}

// Where the run-length label lines must stand, worked out from the triples: a
// triple is written while the pixel after its run is taken (the last one at
// close, when every pixel has been taken), and a label line goes before a new
// data line once 1016 pixels have been taken since the last one.
std::vector<std::size_t> runLengthLabelLines(const std::vector<RunTriple>& triples, std::size_t n) {
    std::vector<std::size_t> dataLines;
    std::size_t covered = 0, atLastLabel = 0;
    for (std::size_t t = 0; t < triples.size(); ++t) {
        covered += triples[t].count + 1u;
        const std::size_t taken = std::min(covered + 1, n);
        if (t % 8 == 0 && taken - atLastLabel >= 1016) {
            dataLines.push_back(t / 8);
            atLastLabel = taken;
        }
    }
    return dataLines;
}

TEST(DataFileProperty, RandomPicturesReadBackToTheirWords) {
    std::mt19937 random(77);
    std::uniform_int_distribution<int> width(1, 176), height(1, 132), palette(0, 3), format(1, 3);
    for (int round = 0; round < 40; ++round) {
        const int w = width(random), h = height(random), f = format(random);
        const std::size_t n = static_cast<std::size_t>(w * h);
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", format " +
                     std::to_string(f));
        const std::vector<PixelWord> words = test::wordsOf(test::randomPixels(
            static_cast<std::uint32_t>(round), n, static_cast<std::size_t>(palette(random))));
        const Converted out = convert("p.bmp", *formatOfMenuEntry(f), w, h, words);
        ASSERT_TRUE(out.result.complete());
        const test::DecodedDataFile decoded = test::decodeDataFile(out.text, f);
        ASSERT_TRUE(decoded.ok()) << decoded.problem;
        EXPECT_EQ(decoded.width, static_cast<unsigned>(w));
        EXPECT_EQ(decoded.height, static_cast<unsigned>(h));
        EXPECT_EQ(decoded.words, words);
        const std::size_t entries = f == 3 ? decoded.triples.size() : n;
        EXPECT_EQ(out.result.bytesWritten, 2 + (f == 3 ? 3 : 2) * entries);
        EXPECT_EQ(decoded.entriesPerLine.size(), (entries + 7) / 8);
        std::vector<std::size_t> labelLines;
        for (const auto& label : decoded.labels) labelLines.push_back(label.beforeDataLine);
        if (f == 3) {
            EXPECT_EQ(labelLines, runLengthLabelLines(decoded.triples, n));
        } else {
            ASSERT_EQ(decoded.labels.size(), n > 3064 ? (n - 3065) / 3064 + 1 : 0);
            for (std::size_t k = 0; k < decoded.labels.size(); ++k)
                EXPECT_EQ(decoded.labels[k].beforeDataLine * 8 + 1, 3065 + 3064 * k);
        }
    }
}

// Noise of two to four colours makes short runs of every length, so the
// count at each due line varies and a label one data line early or late shows.
TEST(Labels, RunLengthLabelsOfFewColourNoiseStandWhereTheModelPutsThem) {
    for (const std::size_t colours : {2u, 3u, 4u}) {
        for (std::uint32_t seed = 0; seed < 8; ++seed) {
            SCOPED_TRACE(std::to_string(colours) + " colours, seed " + std::to_string(seed));
            const std::size_t n = 176 * 132;
            std::mt19937 random(1000 + seed);
            std::uniform_int_distribution<std::size_t> pick(0, colours - 1);
            const PixelWord palette[] = {0, 31, 2016, 63488};
            std::vector<PixelWord> words(n);
            for (PixelWord& word : words) word = palette[pick(random)];
            const Converted out = convert("p.bmp", OutputFormat::runTriples, 176, 132, words);
            const test::DecodedDataFile decoded = test::decodeDataFile(out.text, 3);
            ASSERT_TRUE(decoded.ok()) << decoded.problem;
            ASSERT_EQ(decoded.words, words);
            std::vector<std::size_t> labelLines;
            for (const auto& label : decoded.labels) labelLines.push_back(label.beforeDataLine);
            EXPECT_EQ(labelLines, runLengthLabelLines(decoded.triples, n));
        }
    }
}

}  // namespace
}  // namespace orvantix

namespace orvantix {
namespace {

// The table written into memory is the file's, byte for byte, with the same
// count, for pictures with and without labels and runs in every format.
TEST(DataFileWriter, InMemoryTheTableIsTheFilesByteForByte) {
    struct Case {
        int width, height;
        std::size_t palette;
    };
    for (const Case c : {Case{1, 1, 0}, Case{9, 1, 2}, Case{176, 132, 0}, Case{176, 132, 3}}) {
        const std::size_t n = static_cast<std::size_t>(c.width * c.height);
        const std::vector<PixelWord> words =
            test::wordsOf(test::randomPixels(static_cast<std::uint32_t>(n), n, c.palette));
        const BitmapInfo info{static_cast<std::uint16_t>(c.width),
                              static_cast<std::uint16_t>(c.height), 24, 54};
        for (const OutputFormat format : allFormats) {
            SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", format " +
                         std::to_string(menuEntryOf(format)));
            const Converted onDisk = convert("p q.bmp", format, c.width, c.height, words);
            std::string text = "left over";
            DataFileWriter writer;
            writer.openInMemory(text, "p q.bmp", format, info, [] { return aMoment; });
            for (const PixelWord word : words) writer.putPixel(word);
            const DataFileResult result = writer.close();
            EXPECT_TRUE(result.complete());
            EXPECT_EQ(result.bytesWritten, onDisk.result.bytesWritten);
            EXPECT_EQ(text, onDisk.text);
        }
    }
}

// Only the menu's entries 1 to 3 name a format; the others never reach a writer.
TEST(OutputFormats, MenuEntriesOneToThreeAreTheFormatsAndNoOthers) {
    for (int entry = -1; entry <= 9; ++entry) {
        const std::optional<OutputFormat> format = formatOfMenuEntry(entry);
        EXPECT_EQ(format.has_value(), entry >= 1 && entry <= 3) << entry;
        if (format) {
            EXPECT_EQ(menuEntryOf(*format), entry);
        }
    }
}

}  // namespace
}  // namespace orvantix
