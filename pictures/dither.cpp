#include "pictures/dither.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace orvantix {

namespace {

constexpr int linearTop = 65535;

// A channel's 8-bit value in linear light, 0 to linearTop (the sRGB curve).
std::array<std::int32_t, 256> makeLinearTable() {
    std::array<std::int32_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        const double v = value / 255.0;
        const double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        table[static_cast<std::size_t>(value)] = static_cast<std::int32_t>(std::lround(linear * linearTop));
    }
    return table;
}

const std::array<std::int32_t, 256>& linearOf() {
    static const std::array<std::int32_t, 256> table = makeLinearTable();
    return table;
}

// The levels a channel of bits bits shows, in linear light, ascending: each
// level widened to 8 bits by repeating its top bits, as the display does.
struct Levels {
    int count = 0;
    std::array<std::int32_t, 64> linear{};
};

Levels makeLevels(int bits) {
    Levels levels;
    levels.count = 1 << bits;
    for (int level = 0; level < levels.count; ++level) {
        const int widened = level << (8 - bits) | level >> (2 * bits - 8);
        levels.linear[static_cast<std::size_t>(level)] = linearOf()[static_cast<std::size_t>(widened)];
    }
    return levels;
}

// The level nearest to value (already within 0 to linearTop); the lower of two
// equally near.
int nearestLevel(const Levels& levels, std::int32_t value) {
    const auto begin = levels.linear.begin();
    const auto end = begin + levels.count;
    const auto above = std::lower_bound(begin, end, value);
    if (above == begin) return 0;
    if (above == end) return levels.count - 1;
    const auto below = above - 1;
    return static_cast<int>((value - *below <= *above - value ? below : above) - begin);
}

// The errors still to be added to the pixels of one row, per channel, with a
// pixel of room at either end so that no neighbour needs a test.
struct ErrorRow {
    std::vector<std::int32_t> values;
    explicit ErrorRow(std::uint32_t width) : values((std::size_t{width} + 2) * 3, 0) {}
    std::int32_t& at(std::int64_t column, int channel) {
        return values[static_cast<std::size_t>((column + 1) * 3 + channel)];
    }
    void clear() { std::fill(values.begin(), values.end(), 0); }
};

}  // namespace

std::vector<PixelWord> ditheredWords(const ColourPicture& picture) {
    static const std::array<Levels, 3> levels = {makeLevels(5), makeLevels(6), makeLevels(5)};
    const std::uint32_t width = picture.width;
    const std::uint32_t height = picture.height;
    std::vector<PixelWord> words(std::size_t{width} * height);
    ErrorRow current(width);
    ErrorRow next(width);
    for (std::uint32_t row = 0; row < height; ++row) {
        const bool forward = row % 2 == 0;
        const std::int64_t step = forward ? 1 : -1;
        // Storage order puts the picture's top row last.
        PixelWord* stored = words.data() + std::size_t{height - 1 - row} * width;
        for (std::uint32_t i = 0; i < width; ++i) {
            const std::int64_t column = forward ? i : width - 1 - i;
            const Colour& colour = picture.pixels[std::size_t{row} * width + static_cast<std::size_t>(column)];
            const std::array<std::uint8_t, 3> channels = {colour.red, colour.green, colour.blue};
            std::array<int, 3> chosen{};
            for (int c = 0; c < 3; ++c) {
                const std::int32_t wanted = std::clamp(
                    linearOf()[channels[static_cast<std::size_t>(c)]] + current.at(column, c), 0, linearTop);
                const Levels& channelLevels = levels[static_cast<std::size_t>(c)];
                chosen[static_cast<std::size_t>(c)] = nearestLevel(channelLevels, wanted);
                const std::int32_t error =
                    wanted - channelLevels.linear[static_cast<std::size_t>(chosen[static_cast<std::size_t>(c)])];
                // 7/16 ahead, 3/16 behind below, 5/16 below, and the rest ahead
                // below, so that no part of the error is lost to rounding.
                const std::int32_t ahead = error * 7 / 16;
                const std::int32_t behindBelow = error * 3 / 16;
                const std::int32_t below = error * 5 / 16;
                current.at(column + step, c) += ahead;
                next.at(column - step, c) += behindBelow;
                next.at(column, c) += below;
                next.at(column + step, c) += error - ahead - behindBelow - below;
            }
            stored[column] = static_cast<PixelWord>(chosen[0] << 11 | chosen[1] << 5 | chosen[2]);
        }
        std::swap(current, next);
        next.clear();
    }
    return words;
}

}  // namespace orvantix
