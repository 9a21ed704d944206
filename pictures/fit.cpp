#include "pictures/fit.h"

#if ORVANTIX_PICTURE_DECODER
#include "pictures/stb_image_resize_unit.h"
#endif

namespace orvantix {

namespace {

// A decimal number of at most five digits; none for anything else.
std::optional<std::uint32_t> smallNumber(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return value;
}

// numerator / denominator rounded to the nearest whole number, at least 1.
std::uint32_t roundedAtLeastOne(std::uint64_t numerator, std::uint64_t denominator) {
    const std::uint64_t rounded = (2 * numerator + denominator) / (2 * denominator);
    return rounded < 1 ? 1 : static_cast<std::uint32_t>(rounded);
}

}  // namespace

std::optional<PictureBox> boxNamed(std::string_view text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint32_t> width = smallNumber(text.substr(0, x));
    const std::optional<std::uint32_t> height = smallNumber(text.substr(x + 1));
    if (!width || !height || !pictureSizeAllowed(*width, *height)) return std::nullopt;
    return PictureBox{*width, *height};
}

// Wider than the box (width / height > box.width / box.height, compared
// without division) means the width meets the box's.
PictureBox fittedSize(std::uint32_t width, std::uint32_t height, PictureBox box) {
    if (width <= box.width && height <= box.height) return PictureBox{width, height};
    if (std::uint64_t{width} * box.height >= std::uint64_t{height} * box.width)
        return PictureBox{box.width,
                          roundedAtLeastOne(std::uint64_t{height} * box.width, width)};
    return PictureBox{roundedAtLeastOne(std::uint64_t{width} * box.height, height), box.height};
}

ColourPicture fitPicture(const ColourPicture& picture, PictureBox box) {
    const PictureBox size = fittedSize(picture.width, picture.height, box);
    if (size.width == picture.width && size.height == picture.height) return picture;
    ColourPicture fitted;
#if ORVANTIX_PICTURE_DECODER
    static_assert(sizeof(Colour) == 3, "a row of colours is a row of RGB bytes");
    fitted.width = size.width;
    fitted.height = size.height;
    fitted.pixels.resize(std::size_t{size.width} * size.height);
    const auto* from = reinterpret_cast<const unsigned char*>(picture.pixels.data());
    auto* to = reinterpret_cast<unsigned char*>(fitted.pixels.data());
    const int done = stbir_resize_uint8_generic(
        from, static_cast<int>(picture.width), static_cast<int>(picture.height),
        static_cast<int>(picture.width * 3), to, static_cast<int>(size.width),
        static_cast<int>(size.height), static_cast<int>(size.width * 3), 3,
        STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
        STBIR_COLORSPACE_SRGB, nullptr);
    if (done == 0) return ColourPicture{};
#endif
    return fitted;
}

}  // namespace orvantix
