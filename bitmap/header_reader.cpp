#include "bitmap/header_reader.h"

#include "platform/core/file_numbers.h"

namespace orvantix {

namespace {

constexpr std::uint8_t letterB = 66;
constexpr std::uint8_t letterM = 77;
constexpr std::uint8_t infoHeaderSize = 40;
constexpr std::uint8_t colourPlanes = 1;
constexpr std::uint8_t acceptedBitCount = 24;

// Reads count bytes into the one byte variable and returns the last of them, as
// the header readers do: a file that cannot be read leaves the byte unchanged.
template <typename ReadOne>
std::uint8_t readBytes(ReadOne&& readOne, std::uint8_t& byte, int count) {
    for (int i = 0; i < count; ++i) readOne(byte);
    return byte;
}

// One walk over the header fields in file order, stopping at the first test
// that fails. Offsets 0, 1, 14 and 26 decide whether the file is a bitmap of
// the recognised kind at all; the chosen file is also tested for its size
// (before the planes and bit-count tests, so a 200 x 100 picture of 8 bits is
// refused for its size) and its bit count, and keeps the pixel-data offset of
// bytes 10 to 13, which pass by anyway on the way to offset 14.
template <typename ReadOne>
HeaderCheck walkHeader(ReadOne&& readOne, bool chosen) {
    std::uint8_t byte = 0;
    HeaderCheck check;
    const auto refuse = [&](Refusal refusal) {
        check.refusal = refusal;
        check.info = BitmapInfo{};
        return check;
    };
    if (readBytes(readOne, byte, 1) != letterB) return refuse(Refusal::format);
    if (readBytes(readOne, byte, 1) != letterM) return refuse(Refusal::format);
    readBytes(readOne, byte, 8);
    std::uint32_t offset = 0;
    for (int shift = 0; shift < 32; shift += 8)
        offset |= std::uint32_t{readBytes(readOne, byte, 1)} << shift;
    if (readBytes(readOne, byte, 1) != infoHeaderSize) return refuse(Refusal::format);
    BitmapInfo& info = check.info;
    info.width = readBytes(readOne, byte, 4);
    info.width += 256 * readBytes(readOne, byte, 1);
    info.height = readBytes(readOne, byte, 3);
    info.height += 256 * readBytes(readOne, byte, 1);
    if (chosen && !pictureSizeAllowed(info.width, info.height)) return refuse(Refusal::size);
    if (readBytes(readOne, byte, 3) != colourPlanes) return refuse(Refusal::format);
    check.bitCount = readBytes(readOne, byte, 2);
    if (chosen && check.bitCount != acceptedBitCount) return refuse(Refusal::bitCount);
    info.bitCount = check.bitCount;
    if (chosen) info.pixelDataOffset = offset;
    return check;
}

}  // namespace

std::string_view refusalMessage(Refusal refusal) {
    switch (refusal) {
        case Refusal::size:
            return "Wrong Bitmap size - only 1x1 to 176x132 are allowed !!";
        case Refusal::bitCount:
            return "Bit Bitmap - you can only use 24Bit Bitmaps";
        case Refusal::format:
            return "Falsches Bildformat!!!!";
    }
    return "";
}

// The file is closed on every path.
BitmapInfo probeBitmap(FileNumbers& files, int number, const std::string& name) {
    files.open(name, number);
    const HeaderCheck check =
        walkHeader([&](std::uint8_t& target) { files.readByte(number, target); }, false);
    files.close(number);
    return check.accepted() ? check.info : BitmapInfo{};
}

HeaderCheck checkHeader(ByteReader& reader) {
    return walkHeader([&](std::uint8_t& target) { reader.readByte(target); }, true);
}

}  // namespace orvantix
