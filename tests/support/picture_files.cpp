#include "support/picture_files.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <algorithm>
#include <string_view>

namespace orvantix::test {

namespace {

// The encoder may deliver its output in several pieces, so each is added behind the last.
void appendTo(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
}

// CRC-32 as PNG chunks carry it (polynomial 0xEDB88320, bit by bit).
std::uint32_t crc32Of(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

void putBigEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

void putChunk(std::string& png, std::string_view type, std::string_view data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()), 4);
    std::string typed(type);
    typed += data;
    png += typed;
    putBigEndian(png, crc32Of(typed), 4);
}

std::string pngStart(std::uint32_t width, std::uint32_t height) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    putBigEndian(header, width, 4);
    putBigEndian(header, height, 4);
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, no interlace
    putChunk(png, "IHDR", header);
    return png;
}

// Deflate's bits, least significant first; Huffman codes go most significant
// bit first.
struct BitWriter {
    std::string bytes;
    unsigned filled = 0;
    void put(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            if (filled == 0) bytes += '\0';
            bytes.back() = static_cast<char>(bytes.back() | ((value >> i) & 1u) << filled);
            filled = (filled + 1) % 8;
        }
    }
    void putCode(std::uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) put(code >> i & 1u, 1);
    }
};

}  // namespace

std::string pngBomb(int width, int height, std::size_t compressedBytes) {
    BitWriter deflate;
    deflate.put(1, 1);          // the last block
    deflate.put(1, 2);          // fixed codes
    deflate.putCode(0x30, 8);   // literal 0: the first row's filter byte
    const std::size_t runs = compressedBytes * 8 / 13;
    for (std::size_t i = 0; i < runs; ++i) {
        deflate.putCode(0xC5, 8);  // length 258 (code 285)
        deflate.putCode(0, 5);     // distance 1
    }
    deflate.putCode(0, 7);  // end of block
    std::string zlib("\x78\x01", 2);
    zlib += deflate.bytes;
    putBigEndian(zlib, 0, 4);  // the Adler-32, never reached
    std::string png = pngStart(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return png;
}

std::string pngPadded(int width, int height, const std::vector<std::uint8_t>& rgb,
                      std::size_t padding) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    std::string raw;
    for (int row = 0; row < height; ++row) {
        raw += '\0';  // no filter
        raw.append(reinterpret_cast<const char*>(rgb.data()) + row * rowBytes, rowBytes);
    }
    std::string zlib("\x78\x01", 2);
    zlib.reserve(padding * 5 + raw.size() + raw.size() / 65535 * 5 + 16);
    for (std::size_t i = 0; i < padding; ++i) zlib += std::string("\x00\x00\x00\xFF\xFF", 5);
    for (std::size_t at = 0; at < raw.size();) {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        zlib += static_cast<char>(last ? 1 : 0);  // a stored block
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>(length >> 8);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>(~length >> 8 & 0xFF);
        zlib.append(raw, at, length);
        at += length;
    }
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    putBigEndian(zlib, b << 16 | a, 4);
    std::string png =
        pngStart(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", "");
    return png;
}

std::string pngHeaderOnly(std::uint32_t width, std::uint32_t height) {
    std::string png = pngStart(width, height);
    putChunk(png, "IDAT", "");
    putChunk(png, "IEND", "");
    return png;
}

std::string progressiveJpegOfScans(std::size_t scans) {
    std::string jpeg("\xFF\xD8", 2);
    jpeg += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    // Progressive frame: 8 bits, 8 x 8, one component of sampling 1 x 1, table 0.
    jpeg += std::string("\xFF\xC2\x00\x0B\x08\x00\x08\x00\x08\x01\x01\x11\x00", 13);
    // DC table 0: one code of 1 bit, for category 0.
    jpeg += std::string("\xFF\xC4\x00\x14\x00\x01", 6) + std::string(15, '\0') + '\0';
    // A DC scan of the component, its one block's difference 0 (bit 0, then 1s).
    const std::string scan("\xFF\xDA\x00\x08\x01\x01\x00\x00\x00\x00\x7F", 11);
    jpeg.reserve(jpeg.size() + scan.size() * scans + 2);
    for (std::size_t i = 0; i < scans; ++i) jpeg += scan;
    jpeg += std::string("\xFF\xD9", 2);
    return jpeg;
}

std::string jpegWithHuffmanTables(const std::vector<std::size_t>& totals) {
    std::string segment;
    for (const std::size_t total : totals) {
        segment += '\x10';  // an AC table, number 0
        const std::size_t longest = std::min<std::size_t>(total - 1, 255);
        segment += '\x01';
        segment += std::string(13, '\0');
        segment += static_cast<char>(total - 1 - longest);
        segment += static_cast<char>(longest);
        segment += std::string(total, '\x01');
    }
    const std::size_t length = segment.size() + 2;
    std::string jpeg = progressiveJpegOfScans(1);
    jpeg.insert(2, std::string("\xFF\xC4", 2) + static_cast<char>(length >> 8) +
                       static_cast<char>(length & 0xFF) + segment);
    return jpeg;
}

std::string jpegDeclaring(std::uint16_t width, std::uint16_t height) {
    std::string jpeg = jpegOf(8, 8, std::vector<std::uint8_t>(8 * 8 * 3, 100));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    if (frame == std::string::npos) return jpeg;
    jpeg[frame + 5] = static_cast<char>(height >> 8);
    jpeg[frame + 6] = static_cast<char>(height & 0xFF);
    jpeg[frame + 7] = static_cast<char>(width >> 8);
    jpeg[frame + 8] = static_cast<char>(width & 0xFF);
    return jpeg;
}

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
