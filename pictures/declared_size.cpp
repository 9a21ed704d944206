#include "pictures/declared_size.h"


namespace orvantix {

namespace {

std::uint32_t byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | byteAt(bytes, at + i);
    return value;
}

std::uint32_t littleEndian(std::string_view bytes, std::size_t at, int count) {
    std::uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) value = value << 8 | byteAt(bytes, at + i);
    return value;
}

std::int64_t magnitude(std::int32_t value) { return value < 0 ? -std::int64_t{value} : value; }

constexpr std::string_view pngSignature{"\x89PNG\r\n\x1a\n", 8};

std::optional<DeclaredPicture> declaredPng(std::string_view bytes) {
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    return DeclaredPicture{PictureKind::png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
}

std::optional<DeclaredPicture> declaredGif(std::string_view bytes) {
    if (bytes.size() < 10) return std::nullopt;
    return DeclaredPicture{PictureKind::gif, littleEndian(bytes, 6, 2), littleEndian(bytes, 8, 2)};
}

// A header of 12 bytes holds 16-bit sizes; the later ones hold signed 32-bit
// sizes, a negative height standing for a picture stored top row first (a
// negative width stays negative, and out of every limit).
std::optional<DeclaredPicture> declaredBitmap(std::string_view bytes) {
    if (bytes.size() < 18) return std::nullopt;
    const std::uint32_t headerSize = littleEndian(bytes, 14, 4);
    if (headerSize == 12) {
        if (bytes.size() < 26) return std::nullopt;
        return DeclaredPicture{PictureKind::bitmap, littleEndian(bytes, 18, 2),
                               littleEndian(bytes, 20, 2),
                               static_cast<std::uint16_t>(littleEndian(bytes, 24, 2)), 0};
    }
    if (bytes.size() < 34) return std::nullopt;
    return DeclaredPicture{
        PictureKind::bitmap, static_cast<std::int32_t>(littleEndian(bytes, 18, 4)),
        magnitude(static_cast<std::int32_t>(littleEndian(bytes, 22, 4))),
        static_cast<std::uint16_t>(littleEndian(bytes, 28, 2)), littleEndian(bytes, 30, 4)};
}

// The markers that open a frame: SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
bool opensFrame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
           marker != 0xCC;
}

// Markers that stand alone, without a length: TEM, the restarts, SOI.
bool standsAlone(std::uint32_t marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

bool isJpeg(std::string_view bytes) {
    return bytes.size() >= 3 && byteAt(bytes, 0) == 0xFF && byteAt(bytes, 1) == 0xD8;
}

// Walks the segments from the first after SOI, calling visit(marker, at) for
// each that has a length, at being the offset of its length field. Between
// segments (inside entropy-coded data) the bytes are passed one by one; a
// 0xFF followed by 0x00, another 0xFF or a restart marker is no segment.
// Stops at EOI, at the end of the bytes, or when visit returns false.
template <typename Visit>
void walkJpegSegments(std::string_view bytes, Visit visit) {
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (byteAt(bytes, at) != 0xFF) {
            ++at;
            continue;
        }
        const std::uint32_t marker = byteAt(bytes, at + 1);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x00 || standsAlone(marker)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || at + 3 >= bytes.size()) return;
        if (!visit(marker, at + 2)) return;
        at += 2 + bigEndian(bytes, at + 2, 2);
    }
}

std::optional<DeclaredPicture> declaredJpeg(std::string_view bytes) {
    std::optional<DeclaredPicture> declared;
    walkJpegSegments(bytes, [&](std::uint32_t marker, std::size_t at) {
        if (!opensFrame(marker)) return true;
        if (at + 7 <= bytes.size())
            declared = DeclaredPicture{PictureKind::jpeg, bigEndian(bytes, at + 5, 2),
                                       bigEndian(bytes, at + 3, 2)};
        return false;
    });
    return declared;
}

// The tables of one DHT segment whose length field stands at at: each a class
// and number byte, 16 counts and as many codes as the counts add up to. Read
// as the decoder reads them: while the length leaves bytes, and past the end
// of the file as zeros.
bool segmentTablesFit(std::string_view bytes, std::size_t at) {
    const auto byteOrZero = [&](std::size_t offset) {
        return offset < bytes.size() ? byteAt(bytes, offset) : 0;
    };
    const std::size_t end = at + bigEndian(bytes, at, 2);
    for (std::size_t table = at + 2; table < end;) {
        std::uint32_t codes = 0;
        for (std::size_t i = 1; i <= 16; ++i) codes += byteOrZero(table + i);
        if (codes > 256) return false;
        table += 17 + codes;
    }
    return true;
}

}  // namespace

std::optional<PictureKind> pictureKindOf(std::string_view bytes) {
    if (bytes.starts_with(pngSignature)) return PictureKind::png;
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return PictureKind::gif;
    if (bytes.starts_with("BM")) return PictureKind::bitmap;
    if (isJpeg(bytes)) return PictureKind::jpeg;
    return std::nullopt;
}

std::optional<DeclaredPicture> declaredPicture(std::string_view bytes) {
    const std::optional<PictureKind> kind = pictureKindOf(bytes);
    if (kind == PictureKind::png) return declaredPng(bytes);
    if (kind == PictureKind::gif) return declaredGif(bytes);
    if (kind == PictureKind::bitmap) return declaredBitmap(bytes);
    if (kind == PictureKind::jpeg) return declaredJpeg(bytes);
    return std::nullopt;
}

std::size_t jpegScanCount(std::string_view bytes) {
    if (!isJpeg(bytes)) return 0;
    std::size_t scans = 0;
    walkJpegSegments(bytes, [&](std::uint32_t marker, std::size_t) {
        if (marker == 0xDA) ++scans;
        return true;
    });
    return scans;
}

bool pngFirstDataEmpty(std::string_view bytes) {
    if (!bytes.starts_with(pngSignature)) return false;
    for (std::size_t at = pngSignature.size(); at + 8 <= bytes.size();) {
        const std::uint32_t length = bigEndian(bytes, at, 4);
        const std::string_view type = bytes.substr(at + 4, 4);
        if (type == "IDAT") return length == 0;
        if (type == "IEND") return false;
        at += std::size_t{12} + length;
    }
    return false;
}

bool jpegTablesFit(std::string_view bytes) {
    if (!isJpeg(bytes)) return true;
    bool fit = true;
    walkJpegSegments(bytes, [&](std::uint32_t marker, std::size_t at) {
        if (marker == 0xC4) fit = segmentTablesFit(bytes, at);
        return fit;
    });
    return fit;
}

}  // namespace orvantix
