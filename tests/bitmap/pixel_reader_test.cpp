#include "bitmap/pixel_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "bitmap/header_reader.h"
#include "platform/core/file_numbers.h"
#include "support/bitmap_builder.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::BitmapLayout;
using test::Rgb;

struct ReadResult {
    std::vector<PixelWord> words;
    bool ranShort = false;
    std::uint64_t positionAtPixels = 0;  // where skipToPixels left the file
    std::uint64_t positionAtEnd = 0;
};

// Checks the header as the main loop does, then reads width x height pixels.
ReadResult readAllPixels(const std::string& bytes) {
    const test::TemporaryDirectory dir;
    EXPECT_TRUE(test::writeFile("pic.bmp", bytes));
    ByteReader reader;
    EXPECT_TRUE(reader.open(test::realSystem(), "pic.bmp"));
    const HeaderCheck check = checkHeader(reader);
    EXPECT_TRUE(check.accepted());
    ReadResult result;
    PixelReader pixels;
    pixels.skipToPixels(reader, check.info);
    result.positionAtPixels = reader.position();
    for (int i = 0; i < check.info.width * check.info.height; ++i)
        result.words.push_back(pixels.readPixel());
    result.ranShort = pixels.ranShort();
    result.positionAtEnd = reader.position();
    return result;
}

// The same, the pixels read in stretches of at most `most` by readPixels.
ReadResult readAllPixelsInStretches(const std::string& bytes, std::uint32_t most) {
    const test::TemporaryDirectory dir;
    EXPECT_TRUE(test::writeFile("pic.bmp", bytes));
    ByteReader reader;
    EXPECT_TRUE(reader.open(test::realSystem(), "pic.bmp"));
    const HeaderCheck check = checkHeader(reader);
    EXPECT_TRUE(check.accepted());
    ReadResult result;
    PixelReader pixels;
    pixels.skipToPixels(reader, check.info);
    result.positionAtPixels = reader.position();
    const std::uint32_t count = std::uint32_t{check.info.width} * check.info.height;
    std::vector<PixelWord> stretch(most);
    while (result.words.size() < count) {
        const auto left = static_cast<std::uint32_t>(count - result.words.size());
        const std::uint32_t read = pixels.readPixels(stretch.data(), std::min(left, most));
        EXPECT_GE(read, 1u);
        EXPECT_LE(read, std::min(left, most));
        result.words.insert(result.words.end(), stretch.begin(), stretch.begin() + read);
    }
    result.ranShort = pixels.ranShort();
    result.positionAtEnd = reader.position();
    return result;
}

BitmapLayout layoutOf(int width, int height, std::vector<Rgb> pixels) {
    BitmapLayout layout;
    layout.width = width;
    layout.height = height;
    layout.pixels = std::move(pixels);
    layout.fillByte = 0xFF;  // fill bytes read as pixel bytes would change the words
    return layout;
}

TEST(PixelReader, ReadsBlueGreenRedAndDropsTheLowBits) {
    const std::vector<Rgb> pixels = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {7, 3, 7}, {8, 4, 8}, {248, 252, 0},
    };
    const ReadResult read = readAllPixels(test::buildBitmap(layoutOf(7, 1, pixels)));
    EXPECT_EQ(read.words, (std::vector<PixelWord>{63488, 2016, 31, 65535, 0, 2081, 65504}));
    EXPECT_FALSE(read.ranShort);
}

// Storage order, and width mod 4 fill bytes behind every row.
TEST(PixelReader, RowsOfEveryFillLengthComeOutInStorageOrder) {
    const struct {
        int width, height;
        std::uint64_t end;
    } cases[] = {
        {1, 1, 58}, {1, 2, 62}, {2, 2, 70}, {3, 2, 78}, {4, 2, 78}, {5, 3, 54 + 3 * 16},
    };
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const auto pixels =
            test::randomPixels(seed++, static_cast<std::size_t>(c.width * c.height));
        const ReadResult read =
            readAllPixels(test::buildBitmap(layoutOf(c.width, c.height, pixels)));
        EXPECT_EQ(read.positionAtPixels, 54u);
        EXPECT_EQ(read.words, test::wordsOf(pixels));
        EXPECT_EQ(read.positionAtEnd, c.end);
        EXPECT_FALSE(read.ranShort);
    }
}

TEST(PixelReader, RandomPicturesGiveTheirWords) {
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> width(1, 176), height(1, 132);
    for (int round = 0; round < 25; ++round) {
        const int w = width(random), h = height(random);
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        const auto pixels =
            test::randomPixels(static_cast<std::uint32_t>(round), static_cast<std::size_t>(w * h));
        const ReadResult read = readAllPixels(test::buildBitmap(layoutOf(w, h, pixels)));
        ASSERT_EQ(read.words, test::wordsOf(pixels));
        EXPECT_FALSE(read.ranShort);
    }
}

TEST(PixelReader, PassesAColourTableUpToThePixelDataOffset) {
    const auto pixels = test::randomPixels(7, 6 * 3);
    for (const std::uint32_t gap : {1u, 3u, 1024u, 1200u}) {
        SCOPED_TRACE("gap of " + std::to_string(gap));
        BitmapLayout layout = layoutOf(6, 3, pixels);
        layout.gapSize = gap;
        const ReadResult read = readAllPixels(test::buildBitmap(layout));
        EXPECT_EQ(read.positionAtPixels, 54u + gap);
        EXPECT_EQ(read.words, test::wordsOf(pixels));
        EXPECT_FALSE(read.ranShort);
    }
}

TEST(PixelReader, OffsetsUpTo54ReadFromOffset54) {
    const auto pixels = test::randomPixels(8, 3 * 2);
    for (const std::uint32_t declared : {0u, 26u, 53u, 54u}) {
        SCOPED_TRACE("offset " + std::to_string(declared));
        BitmapLayout layout = layoutOf(3, 2, pixels);
        layout.declaredOffset = declared;
        const ReadResult read = readAllPixels(test::buildBitmap(layout));
        EXPECT_EQ(read.positionAtPixels, 54u);
        EXPECT_EQ(read.words, test::wordsOf(pixels));
    }
    // With the offset at 54 a gap is read as pixels, as such files always were.
    BitmapLayout gapped = layoutOf(1, 1, {{255, 255, 255}});
    gapped.gapSize = 4;
    gapped.gapByte = 0;
    gapped.declaredOffset = 54;
    EXPECT_EQ(readAllPixels(test::buildBitmap(gapped)).words, (std::vector<PixelWord>{0}));
}

TEST(PixelReader, AnOffsetFarBeyondTheEndStopsAtTheEnd) {
    BitmapLayout layout = layoutOf(10, 10, test::randomPixels(9, 100));
    layout.declaredOffset = 0xFFFFFFFF;
    const std::string bytes = test::cutTo(test::buildBitmap(layout), 100);
    ASSERT_EQ(bytes.size(), 100u);
    const ReadResult read = readAllPixels(bytes);
    EXPECT_EQ(read.positionAtPixels, 100u);
    EXPECT_EQ(read.words, std::vector<PixelWord>(100, 0));
    EXPECT_TRUE(read.ranShort);
}

// Offsets into the gigabytes of a sparse file: the reader stands at the offset
// and the pixels there are found. (Going through the hole byte by byte took
// about 24 seconds for the last; the terminal test catches that.)

TEST(PixelReader, PixelsBehindAHugeGapAreReachedAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: sparse files of gigabytes (pwrite, truncate)";
#else
    const auto pixels = test::randomPixels(11, 4 * 3);
    for (const std::uint64_t offset :
         {std::uint64_t{1} << 20, std::uint64_t{0xC0000000}, std::uint64_t{0xFFFFFF00}}) {
        SCOPED_TRACE("pixels at " + std::to_string(offset));
        const test::TemporaryDirectory dir;
        ASSERT_TRUE(test::writeSparseBitmap("pic.bmp", layoutOf(4, 3, pixels), offset));
        ByteReader reader;
        ASSERT_TRUE(reader.open(test::realSystem(), "pic.bmp"));
        const HeaderCheck check = checkHeader(reader);
        ASSERT_TRUE(check.accepted());
        PixelReader pixelReader;
        pixelReader.skipToPixels(reader, check.info);
        EXPECT_EQ(reader.position(), offset);
        EXPECT_FALSE(reader.atEnd());
        std::vector<PixelWord> words;
        for (int i = 0; i < 12; ++i) words.push_back(pixelReader.readPixel());
        EXPECT_EQ(words, test::wordsOf(pixels));
        EXPECT_FALSE(pixelReader.ranShort());
    }
#endif
}

// A gap that runs past the end of a sparse file of gigabytes: the end at once.
TEST(PixelReader, AGapPastTheEndOfALargeFileIsTheEndAtOnce) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX only: sparse files of gigabytes (pwrite, truncate)";
#else
    const test::TemporaryDirectory dir;
    ASSERT_TRUE(test::writeSparseBitmap("pic.bmp", layoutOf(2, 2, test::randomPixels(12, 4)),
                                        std::uint64_t{0x80000000}));
    ASSERT_EQ(::truncate("pic.bmp", 0x7FFFFFF0), 0);  // the pixels cut off, the hole kept
    BitmapLayout header = layoutOf(2, 2, {});
    header.declaredOffset = 0xFFFFFFF0;
    const std::string headerBytes = test::buildBitmap(header).substr(0, 54);
    const int fd = ::open("pic.bmp", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, headerBytes.data(), 54, 0), 54);
    ::close(fd);
    ByteReader reader;
    ASSERT_TRUE(reader.open(test::realSystem(), "pic.bmp"));
    const HeaderCheck check = checkHeader(reader);
    ASSERT_TRUE(check.accepted());
    PixelReader pixelReader;
    pixelReader.skipToPixels(reader, check.info);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.position(), 0x7FFFFFF0u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pixelReader.readPixel(), 0);
    EXPECT_TRUE(pixelReader.ranShort());
#endif
}

TEST(PixelReader, PixelDataThatEndsEarlyGivesZeroBytes) {
    const std::vector<Rgb> pixels = {
        {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}};
    const std::string whole = test::buildBitmap(layoutOf(2, 2, pixels));
    ASSERT_EQ(whole.size(), 70u);

    // Cut behind the blue byte of the third pixel (offset 62).
    const ReadResult cut = readAllPixels(test::cutTo(whole, 63));
    EXPECT_EQ(cut.words, (std::vector<PixelWord>{65535, 65535, 31, 0}));
    EXPECT_TRUE(cut.ranShort);

    const ReadResult noPixels = readAllPixels(test::cutTo(whole, 54));
    EXPECT_EQ(noPixels.words, std::vector<PixelWord>(4, 0));
    EXPECT_TRUE(noPixels.ranShort);

    // Only the last row's fill bytes missing: every pixel was there.
    const ReadResult noFill = readAllPixels(test::cutTo(whole, 68));
    EXPECT_EQ(noFill.words, std::vector<PixelWord>(4, 65535));
    EXPECT_FALSE(noFill.ranShort);
}

// Stretches read the same words as one pixel at a time, across the ends of
// rows and of the reader's buffer, and leave the file where it would be, in
// pictures whole and cut short.
TEST(PixelReader, StretchesReadWhatOnePixelAtATimeReads) {
    std::mt19937 random(20270101);
    std::uniform_int_distribution<int> width(1, 176), height(1, 132);
    for (int round = 0; round < 12; ++round) {
        const int w = width(random), h = height(random);
        const auto pixels =
            test::randomPixels(static_cast<std::uint32_t>(round), static_cast<std::size_t>(w * h));
        const std::string whole = test::buildBitmap(layoutOf(w, h, pixels));
        for (const std::string& bytes :
             {whole, test::cutTo(whole, 54 + (whole.size() - 54) / 2 + 1)}) {
            const ReadResult oneByOne = readAllPixels(bytes);
            for (const std::uint32_t most : {1u, 2u, 7u, 512u}) {
                SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", " +
                             std::to_string(bytes.size()) + " bytes, stretches of " +
                             std::to_string(most));
                const ReadResult inStretches = readAllPixelsInStretches(bytes, most);
                ASSERT_EQ(inStretches.words, oneByOne.words);
                EXPECT_EQ(inStretches.ranShort, oneByOne.ranShort);
                EXPECT_EQ(inStretches.positionAtEnd, oneByOne.positionAtEnd);
            }
        }
    }
}

}  // namespace
}  // namespace orvantix
