#include "pictures/dither.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <random>
#include <vector>

#include "bitmap/pixel_reader.h"

namespace orvantix {
namespace {

ColourPicture greyPicture(std::uint32_t width, std::uint32_t height,
                          std::uint8_t (*grey)(std::uint32_t x, std::uint32_t y)) {
    ColourPicture picture{width, height, {}};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            const std::uint8_t v = grey(x, y);
            picture.pixels.push_back(Colour{v, v, v});
        }
    return picture;
}

// The shown colour of each word, top row first as the picture's colours are.
std::vector<ShownColour> shownTopRowFirst(const std::vector<PixelWord>& words, std::uint32_t width,
                                          std::uint32_t height) {
    std::vector<ShownColour> shown;
    for (std::uint32_t row = height; row-- > 0;)
        for (std::uint32_t x = 0; x < width; ++x)
            shown.push_back(shownColour(words[std::size_t{row} * width + x]));
    return shown;
}

double toLinear(double code) {
    const double v = code / 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The mean over boxes of size x size pixels and the three channels of the
// difference between the box's mean shown value and its mean wanted one, in
// levels of 255.
double boxAveragedError(const ColourPicture& picture, const std::vector<PixelWord>& words,
                        std::uint32_t size) {
    const std::vector<ShownColour> shown = shownTopRowFirst(words, picture.width, picture.height);
    double total = 0;
    int boxes = 0;
    for (std::uint32_t top = 0; top + size <= picture.height; top += size)
        for (std::uint32_t left = 0; left + size <= picture.width; left += size) {
            double difference[3] = {0, 0, 0};
            for (std::uint32_t y = top; y < top + size; ++y)
                for (std::uint32_t x = left; x < left + size; ++x) {
                    const std::size_t i = std::size_t{y} * picture.width + x;
                    const Colour& want = picture.pixels[i];
                    difference[0] += shown[i].red - want.red;
                    difference[1] += shown[i].green - want.green;
                    difference[2] += shown[i].blue - want.blue;
                }
            for (const double d : difference) total += std::abs(d) / (size * size);
            boxes += 3;
        }
    return total / boxes;
}

TEST(DitheredWords, HalvesTheBoxAveragedErrorOfPlainReductionOnADarkGreyRamp) {
    const ColourPicture ramp =
        greyPicture(176, 132, [](std::uint32_t x, std::uint32_t) { return static_cast<std::uint8_t>(x * 64 / 176); });
    const double plain = boxAveragedError(ramp, plainWords(ramp), 8);
    const double dithered = boxAveragedError(ramp, ditheredWords(ramp), 8);
    EXPECT_GT(plain, 2.0);
    EXPECT_LE(dithered, plain / 2) << "plain " << plain << ", dithered " << dithered;
}

TEST(DitheredWords, GivesTheSameWordsEveryTimeAndKeepsTheDisplaysOwnColours) {
    std::mt19937 random(5);
    ColourPicture shownOnly{37, 23, {}};
    for (int i = 0; i < 37 * 23; ++i) {
        const ShownColour c = shownColour(static_cast<PixelWord>(random()));
        shownOnly.pixels.push_back(Colour{c.red, c.green, c.blue});
    }
    EXPECT_EQ(ditheredWords(shownOnly), plainWords(shownOnly));
    ColourPicture noise{37, 23, {}};
    for (int i = 0; i < 37 * 23; ++i)
        noise.pixels.push_back(Colour{static_cast<std::uint8_t>(random()),
                                      static_cast<std::uint8_t>(random()),
                                      static_cast<std::uint8_t>(random())});
    const std::vector<PixelWord> first = ditheredWords(noise);
    EXPECT_EQ(ditheredWords(noise), first);
    EXPECT_NE(first, plainWords(noise));
}

// Each flat grey between two display levels comes out a mix of them whose
// light, not whose codes, averages to the grey's: near white, where the curve
// bends most, a mix of codes averaging to the grey's code is 0.0003 too light
// in red.
TEST(DitheredWords, KeepsEachFlatGreysLightOnAverage) {
    static std::uint8_t grey;
    for (const int value : {3, 20, 50, 100, 130, 200, 227, 235, 243, 251}) {
        SCOPED_TRACE(value);
        grey = static_cast<std::uint8_t>(value);
        const ColourPicture flat = greyPicture(128, 128, [](std::uint32_t, std::uint32_t) { return grey; });
        const std::vector<ShownColour> shown = shownTopRowFirst(ditheredWords(flat), 128, 128);
        double red = 0, green = 0;
        for (const ShownColour& c : shown) {
            red += toLinear(c.red);
            green += toLinear(c.green);
        }
        EXPECT_NEAR(red / shown.size(), toLinear(value), 0.0001);
        EXPECT_NEAR(green / shown.size(), toLinear(value), 0.0001);
    }
}

// Error diffusion written from its definition, in floating point: linear
// light by the sRGB curve, each channel the nearest level a display shows,
// Floyd and Steinberg's weights, rows top first and every other one from the
// right. Words in storage order, and how near the closest choice came to a
// tie (in linear light, 1 the full range).
struct ReferenceDither {
    std::vector<PixelWord> words;
    double closestCall = 1;
};
ReferenceDither referenceDither(const ColourPicture& picture) {
    const int width = static_cast<int>(picture.width);
    const int height = static_cast<int>(picture.height);
    std::vector<double> light(picture.pixels.size() * 3);
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        light[i * 3] = toLinear(picture.pixels[i].red);
        light[i * 3 + 1] = toLinear(picture.pixels[i].green);
        light[i * 3 + 2] = toLinear(picture.pixels[i].blue);
    }
    ReferenceDither result{std::vector<PixelWord>(picture.pixels.size()), 1};
    const int bits[3] = {5, 6, 5};
    for (int y = 0; y < height; ++y) {
        const bool fromLeft = y % 2 == 0;
        for (int i = 0; i < width; ++i) {
            const int x = fromLeft ? i : width - 1 - i;
            const int ahead = fromLeft ? 1 : -1;
            int level[3];
            for (int c = 0; c < 3; ++c) {
                const double want = std::clamp(light[(static_cast<std::size_t>(y) * width + x) * 3 + c], 0.0, 1.0);
                const int top = (1 << bits[c]) - 1;
                double best = 2;
                double second = 2;
                for (int l = 0; l <= top; ++l) {
                    const int widened = l << (8 - bits[c]) | l >> (2 * bits[c] - 8);
                    const double d = std::abs(toLinear(widened) - want);
                    if (d < best) {
                        second = best;
                        best = d;
                        level[c] = l;
                    } else if (d < second) {
                        second = d;
                    }
                }
                result.closestCall = std::min(result.closestCall, second - best);
                const int widened = level[c] << (8 - bits[c]) | level[c] >> (2 * bits[c] - 8);
                const double error = want - toLinear(widened);
                const auto spread = [&](int dx, int dy, double share) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && nx < width && ny < height)
                        light[(static_cast<std::size_t>(ny) * width + nx) * 3 + c] += error * share;
                };
                spread(ahead, 0, 7.0 / 16);
                spread(-ahead, 1, 3.0 / 16);
                spread(0, 1, 5.0 / 16);
                spread(ahead, 1, 1.0 / 16);
            }
            result.words[static_cast<std::size_t>(height - 1 - y) * width + x] =
                static_cast<PixelWord>(level[0] << 11 | level[1] << 5 | level[2]);
        }
    }
    return result;
}

// Pictures of random colours, drawn again while some choice comes within
// 0.0001 of a tie, which the integer arithmetic may settle the other way.
TEST(DitheredWords, AgreesWithErrorDiffusionWrittenFromItsDefinition) {
    std::mt19937 random(11);
    for (const auto& [width, height] :
         std::vector<std::pair<std::uint32_t, std::uint32_t>>{{8, 3}, {5, 4}, {4, 4}, {1, 6}, {7, 1}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        ColourPicture picture;
        ReferenceDither reference{{}, 0};
        for (int draw = 0; draw < 1000 && reference.closestCall <= 0.0001; ++draw) {
            picture = ColourPicture{width, height, {}};
            for (std::uint32_t i = 0; i < width * height; ++i)
                picture.pixels.push_back(Colour{static_cast<std::uint8_t>(random()),
                                                static_cast<std::uint8_t>(random()),
                                                static_cast<std::uint8_t>(random())});
            reference = referenceDither(picture);
        }
        ASSERT_GT(reference.closestCall, 0.0001);
        EXPECT_EQ(ditheredWords(picture), reference.words);
    }
}

TEST(DitheredWords, GivesTheWordsInStorageOrder) {
    // Top row white, bottom row black: the words start with the black row.
    const ColourPicture picture =
        greyPicture(3, 2, [](std::uint32_t, std::uint32_t y) { return static_cast<std::uint8_t>(y == 0 ? 255 : 0); });
    EXPECT_EQ(ditheredWords(picture), (std::vector<PixelWord>{0, 0, 0, 65535, 65535, 65535}));
}

}  // namespace
}  // namespace orvantix
