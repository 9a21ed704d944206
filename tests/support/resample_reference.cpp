#include "support/resample_reference.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace orvantix::test {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double lobes = 3;

double toLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double toSrgb(double v) {
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

double sinc(double x) { return x == 0 ? 1 : std::sin(pi * x) / (pi * x); }
double lanczos(double x) { return std::abs(x) < lobes ? sinc(x) * sinc(x / lobes) : 0; }

// One dimension: out[o] from in[0..inCount) at stride, for every line.
std::vector<double> resampleLine(const std::vector<double>& in, int inCount, int outCount) {
    const double scale = static_cast<double>(outCount) / inCount;
    const double widen = scale < 1 ? 1 / scale : 1;
    std::vector<double> out(static_cast<std::size_t>(outCount));
    for (int o = 0; o < outCount; ++o) {
        const double centre = (o + 0.5) / scale - 0.5;
        const int first = static_cast<int>(std::floor(centre - lobes * widen));
        const int last = static_cast<int>(std::ceil(centre + lobes * widen));
        double sum = 0;
        double weights = 0;
        for (int i = first; i <= last; ++i) {
            const double w = lanczos((i - centre) / widen);
            sum += w * in[static_cast<std::size_t>(std::clamp(i, 0, inCount - 1))];
            weights += w;
        }
        out[static_cast<std::size_t>(o)] = sum / weights;
    }
    return out;
}

}  // namespace

RgbPicture lanczosResample(const RgbPicture& picture, int width, int height) {
    RgbPicture result{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    for (int channel = 0; channel < 3; ++channel) {
        // Rows first, into a picture width wide and as tall as the original.
        std::vector<double> across(static_cast<std::size_t>(width) * picture.height);
        for (int y = 0; y < picture.height; ++y) {
            std::vector<double> row(static_cast<std::size_t>(picture.width));
            for (int x = 0; x < picture.width; ++x)
                row[static_cast<std::size_t>(x)] = toLinear(
                    picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3 + channel] / 255.0);
            const std::vector<double> out = resampleLine(row, picture.width, width);
            std::copy(out.begin(), out.end(), across.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
        for (int x = 0; x < width; ++x) {
            std::vector<double> column(static_cast<std::size_t>(picture.height));
            for (int y = 0; y < picture.height; ++y)
                column[static_cast<std::size_t>(y)] = across[static_cast<std::size_t>(y) * width + x];
            const std::vector<double> out = resampleLine(column, picture.height, height);
            for (int y = 0; y < height; ++y) {
                const double v = std::clamp(out[static_cast<std::size_t>(y)], 0.0, 1.0);
                result.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + channel] =
                    static_cast<std::uint8_t>(std::lround(toSrgb(v) * 255));
            }
        }
    }
    return result;
}

double psnr(const RgbPicture& a, const RgbPicture& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.rgb.size(); ++i) {
        const double d = static_cast<double>(a.rgb[i]) - b.rgb[i];
        squares += d * d;
    }
    const double mean = squares / static_cast<double>(a.rgb.size());
    return mean == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mean);
}

RgbPicture photoLikePicture(int width, int height) {
    RgbPicture picture{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
    std::mt19937 random(2027);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double r = 128 + 90 * std::sin(x / 41.0 + y / 67.0);
            double g = 128 + 90 * std::cos(std::hypot(x - width / 2.0, y - height / 2.0) / 29.0);
            double b = 40 + 180.0 * x / width;
            // A disc lit from the upper left with an edge 3 pixels soft.
            const double edge = std::clamp((100 - std::hypot(x - 0.7 * width, y - 0.3 * height)) / 3, 0.0, 1.0);
            r = r * (1 - edge) + 60 * edge;
            b = b * (1 - edge) + 230 * edge;
            // A sharp dark bar.
            if (x > width / 8 && x < width / 8 + 20 && y > height / 2) r = g = b = 20;
            const double values[3] = {r, g, b};
            for (int c = 0; c < 3; ++c)
                picture.rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(values[c]) + noise(random), 0L, 255L));
        }
    }
    return picture;
}

}  // namespace orvantix::test
