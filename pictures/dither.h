#pragma once
// Colours reduced to RGB565 by error diffusion: each pixel takes the display
// colour nearest to it in linear light, and what that misses is passed on to
// its neighbours, so that areas keep their brightness where dropping the low
// bits darkens and bands them.

#include <vector>

#include "bitmap/bitmap_info.h"
#include "pictures/picture_reader.h"

namespace orvantix {

// The words of the picture in storage order (bottom row first). Floyd and
// Steinberg's weights, rows taken top first and each the other way round from
// the one before; integer arithmetic throughout, so every build gives the same
// words. A colour the display shows exactly stays that colour.
std::vector<PixelWord> ditheredWords(const ColourPicture& picture);

}  // namespace orvantix
