#pragma once
// A picture scaled down to fit a box, such as the display's 176 x 132: its
// aspect kept, never enlarged, resampled in linear light.

#include <cstdint>
#include <optional>
#include <string_view>

#include "bitmap/bitmap_info.h"
#include "pictures/picture_reader.h"

namespace orvantix {

struct PictureBox {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PictureBox&) const = default;
};

constexpr PictureBox displayBox{widestPicture, tallestPicture};

// The box "WxH" names (decimal, 1 x 1 up to the display's 176 x 132, an
// upper- or lower-case x between); none for any other text.
std::optional<PictureBox> boxNamed(std::string_view text);

// The size a picture of width x height takes in box: its own when it fits,
// otherwise the largest with its aspect that fits, its shorter side rounded
// to the nearest pixel but never below one (1000 x 200 in 176 x 132 is
// 176 x 35).
PictureBox fittedSize(std::uint32_t width, std::uint32_t height, PictureBox box);

// The picture at its fittedSize in box: the same picture when it fits,
// otherwise resampled with a cubic filter (Catmull-Rom) in linear light, so
// that fine detail averages to the brightness it has. An empty picture when
// the build has no resampler (no libstb-dev) or the resampler fails.
ColourPicture fitPicture(const ColourPicture& picture, PictureBox box);

}  // namespace orvantix
