#include "pictures/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/resample_reference.h"

namespace orvantix {
namespace {

ColourPicture colourPictureOf(const test::RgbPicture& picture) {
    ColourPicture colours{static_cast<std::uint32_t>(picture.width),
                          static_cast<std::uint32_t>(picture.height), {}};
    for (std::size_t i = 0; i + 2 < picture.rgb.size(); i += 3)
        colours.pixels.push_back(Colour{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]});
    return colours;
}

test::RgbPicture rgbPictureOf(const ColourPicture& colours) {
    test::RgbPicture picture{static_cast<int>(colours.width), static_cast<int>(colours.height), {}};
    for (const Colour& c : colours.pixels) picture.rgb.insert(picture.rgb.end(), {c.red, c.green, c.blue});
    return picture;
}

TEST(FittedSize, ScalesDownToTheBoxWithTheAspectKeptAndNeverEnlarges) {
    const struct {
        const char* name;
        std::uint32_t width, height;
        PictureBox box, expected;
    } cases[] = {
        {"wide", 1000, 200, displayBox, {176, 35}},
        {"tall", 200, 1000, displayBox, {26, 132}},
        {"square", 500, 500, displayBox, {132, 132}},
        {"the display's aspect", 640, 480, displayBox, {176, 132}},
        {"already small", 40, 30, displayBox, {40, 30}},
        {"exactly the limit", 176, 132, displayBox, {176, 132}},
        {"one pixel too wide", 177, 132, displayBox, {176, 131}},
        {"one pixel too tall", 176, 133, displayBox, {175, 132}},
        {"a line", 100000, 1, displayBox, {176, 1}},
        {"a column", 1, 16384, displayBox, {1, 132}},
        {"rounded to the nearest", 1000, 203, displayBox, {176, 36}},
        {"a smaller box", 100, 50, PictureBox{64, 64}, {64, 32}},
        {"a box of one pixel", 300, 200, PictureBox{1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedSize(c.width, c.height, c.box), c.expected);
    }
}

TEST(BoxNamed, TakesWidthByHeightWithinTheDisplayAndNothingElse) {
    const struct {
        const char* text;
        std::optional<PictureBox> box;
    } cases[] = {
        {"176x132", PictureBox{176, 132}}, {"1x1", PictureBox{1, 1}},
        {"64X48", PictureBox{64, 48}},     {"00064x048", PictureBox{64, 48}},
        {"0x5", std::nullopt},             {"5x0", std::nullopt},
        {"axb", std::nullopt},             {"200x200", std::nullopt},
        {"177x132", std::nullopt},         {"176x133", std::nullopt},
        {"x5", std::nullopt},              {"5x", std::nullopt},
        {"", std::nullopt},                {"5", std::nullopt},
        {"5x5x5", std::nullopt},           {"+5x5", std::nullopt},
        {" 5x5", std::nullopt},            {"5*5", std::nullopt},
        {"123456x1", std::nullopt},        {"4294967297x1", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(boxNamed(c.text), c.box);
    }
}

TEST(FitPicture, LeavesAPictureThatFitsAsItIs) {
    const ColourPicture picture = colourPictureOf(test::photoLikePicture(40, 30));
    const ColourPicture fitted = fitPicture(picture, displayBox);
    EXPECT_EQ(fitted.width, 40u);
    EXPECT_EQ(fitted.height, 30u);
    EXPECT_EQ(fitted.pixels, picture.pixels);
}

// Catmull-Rom comes within 50.4 dB of Lanczos on this picture; a box, a tent,
// a B-spline or Mitchell and Netravali's filter stay below 47 dB.
TEST(FitPicture, ResamplesCloseToAnIndependentLanczosResample) {
    const test::RgbPicture photo = test::photoLikePicture();
    const ColourPicture fitted = fitPicture(colourPictureOf(photo), displayBox);
    ASSERT_EQ(fitted.width, 176u);
    ASSERT_EQ(fitted.height, 132u);
    const double ratio = test::psnr(test::lanczosResample(photo, 176, 132), rgbPictureOf(fitted));
    EXPECT_GE(ratio, 48.0);
    // The picture cut to its top left corner, by way of contrast, is far off.
    test::RgbPicture corner{176, 132, {}};
    for (int y = 0; y < 132; ++y)
        corner.rgb.insert(corner.rgb.end(), photo.rgb.begin() + y * 640 * 3,
                          photo.rgb.begin() + (y * 640 + 176) * 3);
    EXPECT_LT(test::psnr(test::lanczosResample(photo, 176, 132), corner), 20.0);
}

// One-pixel black and white squares average to half the light, which sRGB
// writes as 188, not the 128 halfway between the two codes.
TEST(FitPicture, AveragesInLinearLight) {
    ColourPicture checks{64, 64, {}};
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 64; ++x) {
            const std::uint8_t v = (x + y) % 2 == 0 ? 255 : 0;
            checks.pixels.push_back(Colour{v, v, v});
        }
    const ColourPicture fitted = fitPicture(checks, PictureBox{16, 16});
    ASSERT_EQ(fitted.pixels.size(), 256u);
    for (const Colour& c : fitted.pixels) {
        ASSERT_NEAR(c.red, 188, 4);
        ASSERT_NEAR(c.green, 188, 4);
        ASSERT_NEAR(c.blue, 188, 4);
    }
}

}  // namespace
}  // namespace orvantix
