#include "bitmap/pixel_reader.h"

#include "platform/file_numbers.h"

namespace orvantix {

namespace {

constexpr std::uint32_t headerCheckEnd = 29;  // the header check read offsets 0 to 28

void dropBytes(ByteReader& reader, std::uint64_t count) {
    std::uint8_t byte = 0;
    for (std::uint64_t i = 0; i < count; ++i) reader.readByte(byte);
}

}  // namespace

// Never seeks: the gap before a later pixel offset is read byte by byte, and
// the loop ends as soon as a read finds the end of the file, since every
// further byte would be 0 anyway.
void PixelReader::skipToPixels(ByteReader& reader, const BitmapInfo& info) {
    reader_ = &reader;
    width_ = info.width;
    positionInRow_ = 0;
    ranShort_ = false;
    dropBytes(reader, plainPixelDataOffset - headerCheckEnd);
    std::uint8_t byte = 0;
    for (std::uint64_t offset = plainPixelDataOffset;
         offset < info.pixelDataOffset && !reader.atEnd(); ++offset)
        reader.readByte(byte);
}

PixelWord PixelReader::readPixel() {
    const std::uint8_t blue = readPixelByte();
    const std::uint8_t green = readPixelByte();
    const std::uint8_t red = readPixelByte();
    if (++positionInRow_ >= width_) {
        if (reader_ != nullptr) dropBytes(*reader_, width_ % 4);
        positionInRow_ = 0;
    }
    return reduceToRgb565(blue, green, red);
}

// A byte past the end of the file is 0; the reader notes that it happened.
std::uint8_t PixelReader::readPixelByte() {
    std::uint8_t byte = 0;
    if (reader_ == nullptr) return byte;
    reader_->readByte(byte);
    if (reader_->atEnd()) ranShort_ = true;
    return byte;
}

}  // namespace orvantix
