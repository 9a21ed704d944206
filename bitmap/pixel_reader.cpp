#include "bitmap/pixel_reader.h"

#include <algorithm>

#include "platform/core/file_numbers.h"

namespace orvantix {

namespace {

constexpr std::uint32_t headerCheckEnd = 29;  // the header check read offsets 0 to 28

void dropBytes(ByteReader& reader, std::uint64_t count) {
    std::uint8_t byte = 0;
    for (std::uint64_t i = 0; i < count; ++i) reader.readByte(byte);
}

}  // namespace

// The gap before a later pixel offset is skipped, not read: a lying offset
// in a large sparse file costs one seek, and one that runs past the end of
// the file leaves the reader at its end at once.
void PixelReader::skipToPixels(ByteReader& reader, const BitmapInfo& info) {
    reader_ = &reader;
    width_ = info.width;
    positionInRow_ = 0;
    ranShort_ = false;
    const std::uint64_t pixelsAt =
        std::max<std::uint64_t>(info.pixelDataOffset, plainPixelDataOffset);
    reader.skip(pixelsAt - headerCheckEnd);
}

// The last pixel of a row, a pixel whose bytes the buffer does not hold all
// of, and every pixel of a reader never positioned.
PixelWord PixelReader::readPixelAtLimits() {
    const std::uint8_t blue = readPixelByte();
    const std::uint8_t green = readPixelByte();
    const std::uint8_t red = readPixelByte();
    if (++positionInRow_ >= width_) {
        if (reader_ != nullptr) dropBytes(*reader_, width_ % 4);
        positionInRow_ = 0;
    }
    return reduceToRgb565(blue, green, red);
}

// The bytes are read where the buffer holds them, and only those: the reading
// of the file goes on at the same pixel as it would one pixel at a time.
std::uint32_t PixelReader::readPixels(PixelWord* words, std::uint32_t most) {
    std::uint32_t count = 0;
    if (reader_ != nullptr && positionInRow_ + 1 < width_)
        count = static_cast<std::uint32_t>(std::min<std::size_t>(
            {most, std::size_t{width_} - 1 - positionInRow_, reader_->bufferedCount() / 3}));
    if (count == 0) {
        words[0] = readPixelAtLimits();
        return 1;
    }
    const std::uint8_t* bgr = reader_->bufferedBytes();
    for (std::uint32_t i = 0; i < count; ++i, bgr += 3)
        words[i] = reduceToRgb565(bgr[0], bgr[1], bgr[2]);
    reader_->passBuffered(std::size_t{3} * count);
    positionInRow_ = static_cast<std::uint16_t>(positionInRow_ + count);
    return count;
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
