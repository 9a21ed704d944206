#include "pictures/picture_reader.h"

#include <climits>

#include "bitmap/bitmap_info.h"
#include "bitmap/pixel_reader.h"
#if ORVANTIX_PICTURE_DECODER
#include "pictures/decoder_memory.h"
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

// Bitmap compressions 1 and 2: runs of 8-bit and of 4-bit indices.
bool runLengthCoded(const DeclaredPicture& declared) {
    return declared.kind == PictureKind::bitmap &&
           ((declared.compression == 1 && declared.bitCount == 8) ||
            (declared.compression == 2 && declared.bitCount == 4));
}

// The decoder's pixels, laid over black, into picture.
void takeColours(const unsigned char* pixels, int width, int height, ColourPicture& picture) {
    picture.width = static_cast<std::uint32_t>(width);
    picture.height = static_cast<std::uint32_t>(height);
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    picture.pixels.resize(count);
    const unsigned char* p = pixels;
    for (Colour& colour : picture.pixels) {
        const unsigned alpha = p[3];
        colour = Colour{overBlack(p[0], alpha), overBlack(p[1], alpha), overBlack(p[2], alpha)};
        p += channels;
    }
}
#endif

void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::size_t decoderBudget(const DeclaredPicture& declared, std::size_t length) {
    constexpr std::size_t tables = std::size_t{1} << 20;
    constexpr std::size_t bytesPerPixel = 16;
    const std::int64_t pixels =
        declared.width > 0 && declared.height > 0 ? declared.width * declared.height : 0;
    return tables + bytesPerPixel * static_cast<std::size_t>(pixels) +
           (declared.kind == PictureKind::png ? length : 0);
}

ColourDecoding decodeColours(std::string_view bytes, const PictureLimits& limits) {
    ColourDecoding decoding;
    const auto refuse = [&](Refusal refusal, std::string detail) {
        decoding.refusal = refusal;
        decoding.detail = std::move(detail);
        return decoding;
    };
    if (bytes.empty()) return refuse(Refusal::format, "the file is empty");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX))
        return refuse(Refusal::format, "the file is too large");
#if !ORVANTIX_PICTURE_DECODER
    (void)limits;
    // A program built without libstb-dev: the bitmap check is all it has.
    return refuse(Refusal::format,
                  "this build reads no other picture formats: it was made without the Debian "
                  "package libstb-dev");
#else
    const std::optional<DeclaredPicture> declared = declaredPicture(bytes);
    if (!declared) return refuse(Refusal::format, "not a PNG, JPEG, GIF or BMP picture");
    if (!withinLimits(limits, declared->width, declared->height))
        return refuse(Refusal::size, "");
    if (runLengthCoded(*declared)) {
        decoding.bitCount = static_cast<std::uint8_t>(declared->bitCount);
        return refuse(Refusal::bitCount, "its pixels are run-length coded, which is not read");
    }
    if (declared->kind == PictureKind::jpeg && jpegScanCount(bytes) > mostJpegScans)
        return refuse(Refusal::format, "more than " + std::to_string(mostJpegScans) +
                                           " scans, more than any picture needs");
    if (declared->kind == PictureKind::jpeg && !jpegTablesFit(bytes))
        return refuse(Refusal::format, "a Huffman table of more than 256 codes");
    if (declared->kind == PictureKind::png && pngFirstDataEmpty(bytes))
        return refuse(Refusal::format, "its first image data chunk is empty");
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int width = 0;
    int height = 0;
    int stored = 0;
    const DecoderMemoryScope memory(decoderBudget(*declared, bytes.size()));
    unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &stored, channels);
    decoding.decoderPeakBytes = memory.peak();
    if (pixels == nullptr)
        return refuse(Refusal::format, memory.refusedAny()
                                           ? "its data unpacks to more than its size can hold"
                                           : stbi_failure_reason());
    // The header and the picture may disagree (a GIF frame, a broken file):
    // the picture decoded is the one that counts.
    if (!withinLimits(limits, width, height)) {
        stbi_image_free(pixels);
        return refuse(Refusal::size, "");
    }
    takeColours(pixels, width, height, decoding.picture);
    stbi_image_free(pixels);
    return decoding;
#endif
}

std::vector<PixelWord> plainWords(const ColourPicture& picture) {
    std::vector<PixelWord> words;
    words.reserve(picture.pixels.size());
    for (std::uint32_t row = picture.height; row-- > 0;) {
        const Colour* colour = picture.pixels.data() + std::size_t{row} * picture.width;
        for (std::uint32_t column = 0; column < picture.width; ++column, ++colour)
            words.push_back(reduceToRgb565(colour->blue, colour->green, colour->red));
    }
    return words;
}

PictureDecoding decodePicture(std::string_view bytes) {
    ColourDecoding colours = decodeColours(bytes, displayLimits);
    PictureDecoding decoding;
    decoding.refusal = colours.refusal;
    decoding.bitCount = colours.bitCount;
    decoding.detail = std::move(colours.detail);
    decoding.decoderPeakBytes = colours.decoderPeakBytes;
    if (!colours.decoded()) return decoding;
    decoding.picture.width = static_cast<std::uint16_t>(colours.picture.width);
    decoding.picture.height = static_cast<std::uint16_t>(colours.picture.height);
    decoding.picture.words = plainWords(colours.picture);
    return decoding;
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
