/*
 * Encodes pixel arrays as PNG and JPEG through stb_image_write and holds one ready-made GIF. The
 * two macros must stand before the include: one compiles the library's functions into this unit,
 * the other leaves out its file writers, so output arrives through a callback that fills a string.
 */
#include "support/picture_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

namespace orvantix::test {

namespace {

// The encoder may deliver its output in several pieces, so each is added behind the last.
void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

}  // namespace

std::string pngOf(int width, int height, int channels, const std::vector<std::uint8_t>& pixels) {
    std::string out;
    stbi_write_png_to_func(appendTo, &out, width, height, channels, pixels.data(),
                           width * channels);
    return out;
}

std::string jpegOf(int width, int height, const std::vector<std::uint8_t>& rgb) {
    std::string out;
    stbi_write_jpg_to_func(appendTo, &out, width, height, 3, rgb.data(), 100);
    return out;
}

std::vector<std::uint8_t> dropAlpha(const std::vector<std::uint8_t>& rgba) {
    std::vector<std::uint8_t> rgb;
    // The range ends before the alpha byte at i + 3, and an incomplete last pixel is dropped.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4)
        rgb.insert(rgb.end(), &rgba[i], &rgba[i + 3]);
    return rgb;
}

std::string transparentGif() {
    static const unsigned char bytes[] = {
        0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x03, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00, 0xFF,
        0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04,
        0x01, 0x00, 0x00, 0x03, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x00,
        0x00, 0x08, 0x08, 0x00, 0x01, 0x04, 0x10, 0x30, 0x40, 0x60, 0x40, 0x00, 0x3B};
    // The size is passed because the bytes contain NULs.
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

}  // namespace orvantix::test
