#include "pictures/picture_reader.h"

#include <climits>

#include "bitmap/bitmap_info.h"
#include "bitmap/pixel_reader.h"
#if ORVANTIX_PICTURE_DECODER
#include "pictures/stb_image_unit.h"
#endif

namespace orvantix {

namespace {

#if ORVANTIX_PICTURE_DECODER
constexpr int channels = 4;  // red, green, blue, alpha

// A channel laid over black by its alpha, rounded to the nearest value.
std::uint8_t overBlack(unsigned channel, unsigned alpha) {
    return static_cast<std::uint8_t>((channel * alpha + 127) / 255);
}
#endif

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

PictureDecoding decodePicture(std::string_view bytes) {
    PictureDecoding decoding;
    const auto refuse = [&](Refusal refusal, std::string detail) {
        decoding.refusal = refusal;
        decoding.detail = std::move(detail);
        return decoding;
    };
    if (bytes.empty()) return refuse(Refusal::format, "the file is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return refuse(Refusal::format, "the file is too large");
#if !ORVANTIX_PICTURE_DECODER
    // A program built without libstb-dev: the bitmap check is all it has.
    return refuse(Refusal::format,
                  "this build reads no other picture formats: it was made without the Debian "
                  "package libstb-dev");
#else
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int stored = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &stored))
        return refuse(Refusal::format, stbi_failure_reason());
    // A bitmap stored top row first gives its height as a negative number here.
    if (height < 0 && height > -tallestPicture - 1) height = -height;
    if (!pictureSizeAllowed(width, height)) return refuse(Refusal::size, "");
    unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &stored, channels);
    if (pixels == nullptr) return refuse(Refusal::format, stbi_failure_reason());
    // The header and the picture may disagree (a GIF frame, a broken file):
    // the picture decoded is the one that counts.
    if (!pictureSizeAllowed(width, height)) {
        stbi_image_free(pixels);
        return refuse(Refusal::size, "");
    }
    DecodedPicture& picture = decoding.picture;
    picture.width = static_cast<std::uint16_t>(width);
    picture.height = static_cast<std::uint16_t>(height);
    picture.words.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = height - 1; row >= 0; --row) {
        const unsigned char* p = pixels + static_cast<std::size_t>(row) * width * channels;
        for (int column = 0; column < width; ++column, p += channels) {
            const unsigned alpha = p[3];
            picture.words.push_back(reduceToRgb565(overBlack(p[2], alpha), overBlack(p[1], alpha),
                                                   overBlack(p[0], alpha)));
        }
    }
    stbi_image_free(pixels);
    return decoding;
#endif
}

// Rows of 3 bytes a pixel, each filled up to a multiple of 4 bytes with zeros.
std::string encodeBitmap(std::uint16_t width, std::uint16_t height,
                         const std::vector<PixelWord>& words) {
    constexpr std::uint32_t headersSize = 54;
    const std::uint32_t fill = width % 4;
    const std::uint32_t rowSize = width * 3u + fill;
    const std::uint32_t pixelBytes = rowSize * height;
    std::string out;
    out.reserve(headersSize + pixelBytes);
    out += "BM";
    putLittleEndian(out, headersSize + pixelBytes, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, headersSize, 4);
    putLittleEndian(out, 40, 4);
    putLittleEndian(out, width, 4);
    putLittleEndian(out, height, 4);
    putLittleEndian(out, 1, 2);
    putLittleEndian(out, 24, 2);
    putLittleEndian(out, 0, 4);  // no compression
    putLittleEndian(out, pixelBytes, 4);
    putLittleEndian(out, 2835, 4);  // 72 pixels per inch, both ways
    putLittleEndian(out, 2835, 4);
    putLittleEndian(out, 0, 4);
    putLittleEndian(out, 0, 4);
    // The pixels go in place, the fill bytes staying the zeros they start as.
    out.resize(headersSize + pixelBytes, '\0');
    char* pixel = out.data() + headersSize;
    std::size_t next = 0;
    for (unsigned row = 0; row < height; ++row, pixel += fill) {
        for (unsigned column = 0; column < width; ++column, ++next, pixel += 3) {
            const ShownColour colour = shownColour(next < words.size() ? words[next] : 0);
            pixel[0] = static_cast<char>(colour.blue);
            pixel[1] = static_cast<char>(colour.green);
            pixel[2] = static_cast<char>(colour.red);
        }
    }
    return out;
}

}  // namespace orvantix
