#include "pictures/picture_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bitmap/pixel_reader.h"
#include "platform/core/file_numbers.h"
#include "support/bitmap_builder.h"
#include "support/picture_files.h"
#include "support/real_system.h"
#include "support/temp_directory.h"

namespace orvantix {
namespace {

using test::Rgb;

std::vector<PixelWord> randomWords(std::uint32_t seed, std::size_t count) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<unsigned> word(0, 65535);
    std::vector<PixelWord> words(count);
    for (PixelWord& w : words) w = static_cast<PixelWord>(word(random));
    return words;
}

// The words the header check and the pixel reader take from a bitmap file, as
// a conversion reads them.
std::vector<PixelWord> readThroughTheConverter(const std::string& bytes, BitmapInfo& info) {
    const test::TemporaryDirectory dir;
    EXPECT_TRUE(test::writeFile("p.bmp", bytes));
    ByteReader reader;
    EXPECT_TRUE(reader.open(test::realSystem(), "p.bmp"));
    const HeaderCheck check = checkHeader(reader);
    EXPECT_TRUE(check.accepted());
    info = check.info;
    PixelReader pixels;
    pixels.skipToPixels(reader, info);
    std::vector<PixelWord> words;
    for (unsigned i = 0; i < unsigned{info.width} * info.height; ++i)
        words.push_back(pixels.readPixel());
    EXPECT_FALSE(pixels.ranShort());
    return words;
}

TEST(ShownColour, WidensEachChannelSoThatReducingItGivesTheSameWord) {
    for (unsigned word = 0; word <= 65535; ++word) {
        const ShownColour c = shownColour(static_cast<PixelWord>(word));
        ASSERT_EQ(reduceToRgb565(c.blue, c.green, c.red), word);
    }
    EXPECT_EQ(shownColour(0), (ShownColour{0, 0, 0}));
    EXPECT_EQ(shownColour(65535), (ShownColour{255, 255, 255}));
    EXPECT_EQ(shownColour(63488), (ShownColour{255, 0, 0}));
    EXPECT_EQ(shownColour(2016), (ShownColour{0, 255, 0}));
    EXPECT_EQ(shownColour(2081), (ShownColour{8, 4, 8}));
    EXPECT_EQ(shownColour(0x8410), (ShownColour{132, 130, 132}));  // each channel's top bit
}

TEST(EncodeBitmap, WritesABitmapTheConverterAcceptsWithTheSameWordsAtEveryRowFill) {
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1, 1}, {2, 3}, {3, 2}, {4, 1}, {5, 7}, {176, 132}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::vector<PixelWord> words =
            randomWords(static_cast<std::uint32_t>(width * 1000 + height),
                        static_cast<std::size_t>(width) * height);
        const std::string bytes = encodeBitmap(static_cast<std::uint16_t>(width),
                                               static_cast<std::uint16_t>(height), words);
        const std::size_t rowSize = static_cast<std::size_t>(width) * 3 + width % 4;
        EXPECT_EQ(bytes.size(), 54 + rowSize * height);
        BitmapInfo info;
        EXPECT_EQ(readThroughTheConverter(bytes, info), words);
        EXPECT_EQ(info, (BitmapInfo{static_cast<std::uint16_t>(width),
                                    static_cast<std::uint16_t>(height), 24, 54}));
        const PictureDecoding decoded = decodePicture(bytes);
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        EXPECT_EQ(decoded.picture.words, words);
    }
}

TEST(EncodeBitmap, StatesItsOwnFileSizeAndPixelBytesInItsHeader) {
    const auto field = [](const std::string& bytes, std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        return value;
    };
    for (const auto& [width, height] :
         std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {4, 5}, {175, 1}, {176, 132}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        const std::string bytes =
            encodeBitmap(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                         std::vector<PixelWord>(static_cast<std::size_t>(width) * height, 0));
        EXPECT_EQ(field(bytes, 2), bytes.size());
        EXPECT_EQ(field(bytes, 10), 54u);
        EXPECT_EQ(field(bytes, 34), bytes.size() - 54);
    }
}

TEST(DecodePicture, ReadsAPlainBitmapToTheSameWordsAsTheConverter) {
    const std::vector<Rgb> pixels = test::randomPixels(7, 5 * 3);
    const std::string bytes = test::buildBitmap24(5, 3, pixels);
    BitmapInfo info;
    const std::vector<PixelWord> expected = readThroughTheConverter(bytes, info);
    EXPECT_EQ(expected, test::wordsOf(pixels));
    const PictureDecoding decoded = decodePicture(bytes);
    ASSERT_TRUE(decoded.decoded()) << decoded.detail;
    EXPECT_EQ(decoded.picture.width, 5);
    EXPECT_EQ(decoded.picture.height, 3);
    EXPECT_EQ(decoded.picture.words, expected);
}

TEST(DecodePicture, ReadsOtherFormatsBottomRowFirstWithTransparencyOverBlack) {
    // Top row red, green, blue; bottom row white at alpha 0, white at alpha
    // 128, grey 0x80 opaque.
    const std::vector<std::uint8_t> rgba = {255, 0,   0,   255, 0,   255, 0,   255,
                                            0,   0,   255, 255, 255, 255, 255, 0,
                                            255, 255, 255, 128, 128, 128, 128, 255};
    const PixelWord halfWhite = reduceToRgb565(128, 128, 128);
    const std::vector<PixelWord> stored = {0, halfWhite, halfWhite, 63488, 2016, 31};
    const struct {
        const char* name;
        std::string bytes;
        std::vector<PixelWord> words;
    } cases[] = {
        {"PNG with alpha", test::pngOf(3, 2, 4, rgba), stored},
        {"PNG without alpha",
         test::pngOf(3, 2, 3, test::dropAlpha(rgba)),
         {65535, 65535, halfWhite, 63488, 2016, 31}},
        {"grey PNG",
         test::pngOf(2, 1, 1, {0, 200}),
         {reduceToRgb565(0, 0, 0), reduceToRgb565(200, 200, 200)}},
        // Palette red, green, blue, white; white is transparent.
        {"GIF with a transparent colour",
         test::transparentGif(),
         {0, 63488, 2016, 63488, 2016, 31}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureDecoding decoded = decodePicture(c.bytes);
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        EXPECT_EQ(decoded.picture.words, c.words);
    }
}

TEST(DecodePicture, ReadsAJpegToColoursCloseToItsOwn) {
    const std::vector<std::uint8_t> flat(16 * 16 * 3, 0);
    std::vector<std::uint8_t> rgb = flat;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 200;
        rgb[i + 1] = 100;
        rgb[i + 2] = 40;
    }
    const PictureDecoding decoded = decodePicture(test::jpegOf(16, 16, rgb));
    ASSERT_TRUE(decoded.decoded()) << decoded.detail;
    ASSERT_EQ(decoded.picture.words.size(), 256u);
    for (const PixelWord word : decoded.picture.words) {
        const ShownColour c = shownColour(word);
        EXPECT_NEAR(c.red, 200, 10);
        EXPECT_NEAR(c.green, 100, 10);
        EXPECT_NEAR(c.blue, 40, 10);
    }
}

TEST(DecodePicture, RefusesSizesOutsideTheLimitsBeforeDecoding) {
    const auto png = [](int width, int height) {
        return test::pngOf(width, height, 3,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3));
    };
    const struct {
        int width, height;
        bool accepted;
    } cases[] = {
        {176, 132, true}, {1, 1, true}, {177, 1, false}, {1, 133, false}, {1000, 1000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const PictureDecoding decoded = decodePicture(png(c.width, c.height));
        if (c.accepted) {
            EXPECT_TRUE(decoded.decoded()) << decoded.detail;
        } else {
            EXPECT_EQ(decoded.refusal, Refusal::size);
        }
    }
}

// What a decoder that tried any of these would find: no pixels, or a frame
// that is no picture. The size refusal, and no decoder memory ever taken, show
// that each is refused on its declared size alone.
TEST(DecodePicture, RefusesEveryPictureBeyondTheLimitsOnItsDeclaredSizeBeforeDecoding) {
    const struct {
        const char* name;
        std::string bytes;
        bool beyondFitting;  // beyond the limits of a picture to be fitted, too
    } cases[] = {
        {"PNG 177 x 1", test::pngHeaderOnly(177, 1), false},
        {"PNG 16384 x 1", test::pngHeaderOnly(16384, 1), false},
        {"PNG 16385 x 1", test::pngHeaderOnly(16385, 1), true},
        {"PNG 1 x 100000", test::pngHeaderOnly(1, 100000), true},
        {"PNG 4000000000 x 1", test::pngHeaderOnly(4000000000u, 1), true},
        {"PNG 0 x 5", test::pngHeaderOnly(0, 5), true},
        {"PNG 1449 x 1449", test::pngHeaderOnly(1449, 1449), true},
        {"JPEG 60000 x 60000", test::jpegDeclaring(60000, 60000), true},
        {"JPEG 177 x 8", test::jpegDeclaring(177, 8), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureDecoding decoded = decodePicture(c.bytes);
        EXPECT_EQ(decoded.refusal, Refusal::size);
        EXPECT_EQ(decoded.decoderPeakBytes, 0u);
        if (!c.beyondFitting) continue;
        const ColourDecoding fitted = decodeColours(c.bytes, fittingLimits);
        EXPECT_EQ(fitted.refusal, Refusal::size);
        EXPECT_EQ(fitted.decoderPeakBytes, 0u);
    }
    // Within the limits the decoder runs, within its budget.
    const std::string png = test::pngOf(176, 132, 3, std::vector<std::uint8_t>(176 * 132 * 3, 7));
    const PictureDecoding decoded = decodePicture(png);
    ASSERT_TRUE(decoded.decoded()) << decoded.detail;
    EXPECT_GT(decoded.decoderPeakBytes, 176u * 132 * 4);
    EXPECT_LE(decoded.decoderPeakBytes,
              decoderBudget(DeclaredPicture{PictureKind::png, 176, 132}, png.size()));
}

TEST(DecodePicture, RefusesAPngWhoseDataInflatesBeyondItsSizeWithinItsBudget) {
    const std::string bomb = test::pngBomb(100, 100, 1 << 20);
    ASSERT_GT(bomb.size(), 1000000u);
    const PictureDecoding decoded = decodePicture(bomb);
    EXPECT_EQ(decoded.refusal, Refusal::format);
    EXPECT_NE(decoded.detail.find("unpacks to more than"), std::string::npos) << decoded.detail;
    EXPECT_GT(decoded.decoderPeakBytes, 0u);
    const std::size_t budget = decoderBudget(DeclaredPicture{PictureKind::png, 100, 100}, bomb.size());
    EXPECT_LE(decoded.decoderPeakBytes, budget);
    EXPECT_LE(budget, std::size_t{3} << 20);
    // The same stream cut to a size that holds 100 x 100 pixels is a picture.
    const PictureDecoding small = decodePicture(test::pngBomb(100, 100, 200));
    ASSERT_TRUE(small.decoded()) << small.detail;
    EXPECT_EQ(small.picture.words, std::vector<PixelWord>(100 * 100, 0));
}

// The budget grows with a PNG's data, which the decoder holds whole before it
// inflates it: a picture of the largest size whose data is padded to some
// megabytes is a picture still, decoded within its budget.
TEST(DecodePicture, ReadsAPngWhoseDataIsLargerThanItsPixelsWithinItsBudget) {
    const std::vector<Rgb> pixels = test::randomPixels(9, 176 * 132);
    std::vector<std::uint8_t> rgb;
    for (const Rgb& p : pixels) rgb.insert(rgb.end(), {p.red, p.green, p.blue});
    for (const std::size_t padding : {std::size_t{0}, std::size_t{1} << 18, std::size_t{1} << 20}) {
        SCOPED_TRACE(padding);
        const std::string png = test::pngPadded(176, 132, rgb, padding);
        ASSERT_GT(png.size(), padding * 5);
        const PictureDecoding decoded = decodePicture(png);
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        std::vector<PixelWord> words = test::wordsOf(pixels);
        // Stored top row first: the words, bottom row first, come row by row from the end.
        std::vector<PixelWord> expected;
        for (int row = 131; row >= 0; --row)
            expected.insert(expected.end(), words.begin() + row * 176,
                            words.begin() + (row + 1) * 176);
        EXPECT_EQ(decoded.picture.words, expected);
        EXPECT_LE(decoded.decoderPeakBytes,
                  decoderBudget(DeclaredPicture{PictureKind::png, 176, 132}, png.size()));
    }
}

// Whatever may be fitted, its decoder may take at most 64 MiB beside the
// data a PNG holds, and the largest picture to fit is decoded within that.
TEST(DecodePicture, TheLargestPictureToFitIsDecodedWithin64MiB) {
    constexpr std::size_t mostBytes = std::size_t{64} << 20;
    constexpr int width = 2048, height = 1024;
    ASSERT_EQ(std::int64_t{width} * height, fittingLimits.mostPixels);
    for (const PictureKind kind :
         {PictureKind::png, PictureKind::jpeg, PictureKind::gif, PictureKind::bitmap})
        EXPECT_LE(decoderBudget(DeclaredPicture{kind, width, height}, 0), mostBytes);
    EXPECT_LE(decoderBudget(DeclaredPicture{PictureKind::jpeg, 16384, 128}, 1 << 20), mostBytes);
    const std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3, 90);
    const struct {
        const char* name;
        std::string bytes;
        PictureKind kind;
    } cases[] = {
        {"PNG", test::pngOf(width, height, 3, rgb), PictureKind::png},
        {"JPEG", test::jpegOf(width, height, rgb), PictureKind::jpeg},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ColourDecoding decoded = decodeColours(c.bytes, fittingLimits);
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        EXPECT_EQ(decoded.picture.pixels.size(), std::size_t{width} * height);
        EXPECT_LE(decoded.decoderPeakBytes,
                  decoderBudget(DeclaredPicture{c.kind, width, height}, c.bytes.size()));
    }
}

TEST(DecodePicture, RefusesAJpegOfMoreScansThanAnyPictureNeedsWithoutDecodingIt) {
    const PictureDecoding few = decodePicture(test::progressiveJpegOfScans(mostJpegScans));
    ASSERT_TRUE(few.decoded()) << few.detail;
    EXPECT_EQ(few.picture.words, std::vector<PixelWord>(64, reduceToRgb565(128, 128, 128)));
    for (const std::size_t scans : {mostJpegScans + 1, std::size_t{100000}}) {
        SCOPED_TRACE(scans);
        const PictureDecoding many = decodePicture(test::progressiveJpegOfScans(scans));
        EXPECT_EQ(many.refusal, Refusal::format);
        EXPECT_NE(many.detail.find("scans"), std::string::npos) << many.detail;
        EXPECT_EQ(many.decoderPeakBytes, 0u);
    }
}

// The decoder would write a larger table's codes past its end.
TEST(DecodePicture, RefusesAJpegWithAHuffmanTableOfMoreThan256CodesWithoutDecodingIt) {
    const PictureDecoding fits = decodePicture(test::jpegWithHuffmanTables({256}));
    EXPECT_TRUE(fits.decoded()) << fits.detail;
    const PictureDecoding over = decodePicture(test::jpegWithHuffmanTables({257}));
    EXPECT_EQ(over.refusal, Refusal::format);
    EXPECT_NE(over.detail.find("256 codes"), std::string::npos) << over.detail;
    EXPECT_EQ(over.decoderPeakBytes, 0u);
}

// The decoder would copy the empty chunk to a buffer it has not made.
TEST(DecodePicture, RefusesAPngWhoseFirstImageDataIsEmptyWithoutDecodingIt) {
    const PictureDecoding decoded = decodePicture(test::pngHeaderOnly(5, 5));
    EXPECT_EQ(decoded.refusal, Refusal::format);
    EXPECT_NE(decoded.detail.find("empty"), std::string::npos) << decoded.detail;
    EXPECT_EQ(decoded.decoderPeakBytes, 0u);
}

// Both values lie just beside a multiple of 8 once laid over black: 239 at
// alpha 8 is 7.498 (7, below it), 200 at alpha 10 is 7.84 (8, on it), so
// rounding otherwise moves each to the other side of a reduction step.
TEST(DecodePicture, LaysTransparentPixelsOverBlackRoundedToTheNearestValue) {
    const std::vector<std::uint8_t> rgba = {239, 239, 239, 8, 200, 200, 200, 10, 255, 0, 130, 254};
    const PictureDecoding decoded = decodePicture(test::pngOf(3, 1, 4, rgba));
    ASSERT_TRUE(decoded.decoded()) << decoded.detail;
    EXPECT_EQ(decoded.picture.words,
              (std::vector<PixelWord>{reduceToRgb565(7, 7, 7), reduceToRgb565(8, 8, 8),
                                      reduceToRgb565(129, 0, 254)}));
    EXPECT_EQ(reduceToRgb565(7, 7, 7), 32);
    EXPECT_EQ(reduceToRgb565(8, 8, 8), 2113);
}

TEST(DecodePicture, ReadsABitmapStoredTopRowFirstUpToTheTallestPicture) {
    for (const int height : {1, 131, 132, 133}) {
        SCOPED_TRACE(height);
        const std::vector<Rgb> pixels = test::randomPixels(static_cast<std::uint32_t>(height),
                                                           static_cast<std::size_t>(height));
        test::BitmapLayout layout;
        layout.height = -height;
        layout.pixels = pixels;
        const PictureDecoding decoded = decodePicture(test::buildBitmap(layout));
        if (height > tallestPicture) {
            EXPECT_EQ(decoded.refusal, Refusal::size);
            continue;
        }
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        EXPECT_EQ(decoded.picture.height, height);
        // Stored top row first, so the words, bottom row first, run backwards.
        std::vector<PixelWord> words = test::wordsOf(pixels);
        std::reverse(words.begin(), words.end());
        EXPECT_EQ(decoded.picture.words, words);
    }
}

TEST(DecodePicture, RefusesARunLengthCodedBitmapForItsBitCount) {
    const struct {
        std::uint16_t bitCount;
        std::uint32_t compression;
        std::int32_t height;
        std::optional<Refusal> refusal;
    } cases[] = {
        {8, 1, 4, Refusal::bitCount},
        {8, 1, -4, Refusal::bitCount},
        {4, 2, 4, Refusal::bitCount},
        {8, 1, 133, Refusal::size},
        {24, 4, 4, Refusal::format},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitCount) + " bits, compression " +
                     std::to_string(c.compression) + ", height " + std::to_string(c.height));
        test::BitmapLayout layout;
        layout.width = 9;
        layout.height = c.height;
        layout.bitCount = c.bitCount;
        layout.compression = c.compression;
        const PictureDecoding decoded = decodePicture(test::buildBitmap(layout));
        EXPECT_EQ(decoded.refusal, c.refusal);
        if (c.refusal == Refusal::bitCount) {
            EXPECT_EQ(decoded.bitCount, c.bitCount);
            EXPECT_NE(decoded.detail.find("run-length"), std::string::npos) << decoded.detail;
        }
    }
}

TEST(DecodePicture, RefusesWhatItCannotReadAsAFormatRefusalWithTheReason) {
    const std::string png = test::pngOf(4, 4, 3, std::vector<std::uint8_t>(48, 90));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "data 1, 1\r\n"},
        {"PNG cut short", png.substr(0, png.size() / 2)},
        {"PNG signature only", png.substr(0, 8)},
        {"bitmap header only", test::buildBitmap24(4, 4, {}).substr(0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureDecoding decoded = decodePicture(c.bytes);
        EXPECT_EQ(decoded.refusal, Refusal::format);
        EXPECT_FALSE(decoded.detail.empty());
        EXPECT_TRUE(decoded.picture.words.empty());
    }
}

// An uncompressed 8-bit bitmap of one row with a palette of palette.size()
// entries (red, green, blue each) and the given indices as its pixels.
std::string eightBitBitmap(const std::vector<Rgb>& palette,
                           const std::vector<std::uint8_t>& indices) {
    const std::uint32_t paletteSize = static_cast<std::uint32_t>(palette.size()) * 4;
    const std::uint32_t rowSize = (static_cast<std::uint32_t>(indices.size()) + 3) / 4 * 4;
    const std::uint32_t offset = 14 + 40 + paletteSize;
    std::string bytes = "BM";
    const auto put = [&](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    put(offset + rowSize, 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(static_cast<std::uint32_t>(indices.size()), 4);
    put(1, 4);
    put(1, 2);
    put(8, 2);
    put(0, 4);
    put(rowSize, 4);
    put(2835, 4);
    put(2835, 4);
    put(static_cast<std::uint32_t>(palette.size()), 4);
    put(0, 4);
    for (const Rgb& colour : palette) {
        put(colour.blue, 1);
        put(colour.green, 1);
        put(colour.red, 1);
        put(0, 1);
    }
    for (const std::uint8_t index : indices) put(index, 1);
    bytes.append(rowSize - indices.size(), '\0');
    return bytes;
}

TEST(DecodePicture, PaletteIndicesBeyondThePaletteReadAsBlack) {
    const struct {
        std::vector<Rgb> palette;
        std::vector<std::uint8_t> indices;
        std::vector<PixelWord> words;
    } cases[] = {
        {{{255, 255, 255}, {255, 0, 0}}, {0, 1, 2, 255}, {65535, 63488, 0, 0}},
        {{{0, 0, 255}}, {1, 0, 7, 0, 200}, {0, 31, 0, 31, 0}},
    };
    for (const auto& c : cases) {
        const PictureDecoding decoded = decodePicture(eightBitBitmap(c.palette, c.indices));
        ASSERT_TRUE(decoded.decoded()) << decoded.detail;
        EXPECT_EQ(decoded.picture.words, c.words);
    }
}

std::string corpusFile(const std::string& name) {
    return test::readFile(std::string(ORVANTIX_CORPUS_DIR) + "/" + name);
}

// The suite draws one picture in many encodings; those of one palette or one
// depth must give the same words, whatever their header version or row order.
TEST(DecodePicture, ReadsTheCorpusBitmapsOfOtherDepthsAndHeadersToTheSameWords) {
    if (!std::filesystem::is_directory(ORVANTIX_CORPUS_DIR))
        GTEST_SKIP() << "no bitmap corpus at " << ORVANTIX_CORPUS_DIR;
    const std::vector<std::vector<const char*>> groups = {
        {"rgb24.bmp", "rgb32.bmp", "rgb32bf.bmp", "rgb32bfdef.bmp"},
        {"pal8.bmp", "pal8-0.bmp", "pal8os2.bmp", "pal8topdown.bmp", "pal8v4.bmp", "pal8v5.bmp"},
        {"rgb16.bmp", "rgb16bfdef.bmp"},
        {"pal1.bmp", "pal1wb.bmp"},
    };
    for (const auto& group : groups) {
        const PictureDecoding first =
            decodePicture(corpusFile(std::string("bmpsuite/g/") + group[0]));
        ASSERT_TRUE(first.decoded()) << group[0] << ": " << first.detail;
        EXPECT_EQ(first.picture.width, 127);
        EXPECT_EQ(first.picture.height, 64);
        for (const char* name : group) {
            SCOPED_TRACE(name);
            const PictureDecoding decoded =
                decodePicture(corpusFile(std::string("bmpsuite/g/") + name));
            ASSERT_TRUE(decoded.decoded()) << decoded.detail;
            EXPECT_EQ(decoded.picture.words, first.picture.words);
        }
    }
    for (const char* name : {"bmpsuite/b/badwidth.bmp", "bmpsuite/b/reallybig.bmp"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(decodePicture(corpusFile(name)).refusal, Refusal::size);
    }
    EXPECT_EQ(decodePicture(corpusFile("bmpsuite/b/badbitcount.bmp")).refusal, Refusal::format);
    // Run-length coded, so refused for what it is: a bitmap of 8 bits.
    const PictureDecoding badRle = decodePicture(corpusFile("bmpsuite/b/badrle.bmp"));
    EXPECT_EQ(badRle.refusal, Refusal::bitCount);
    EXPECT_EQ(badRle.bitCount, 8);
}

}  // namespace
}  // namespace orvantix
