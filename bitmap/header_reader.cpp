#include "bitmap/header_reader.h"

#include "platform/console_screen.h"
#include "platform/file_numbers.h"
#include "platform/text_rules.h"

namespace orvantix {

namespace {

constexpr std::uint8_t letterB = 66;
constexpr std::uint8_t letterM = 77;
constexpr std::uint8_t infoHeaderSize = 40;
constexpr std::uint8_t colourPlanes = 1;
constexpr std::uint8_t acceptedBitCount = 24;
constexpr std::uint16_t widestPicture = 176;
constexpr std::uint16_t tallestPicture = 132;
constexpr int refusalPauseMs = 1000;

// Reads count bytes into the one byte variable and returns the last of them, as
// the header readers do: a file that cannot be read leaves the byte unchanged.
template <typename ReadOne>
std::uint8_t readBytes(ReadOne&& readOne, std::uint8_t& byte, int count) {
    for (int i = 0; i < count; ++i) readOne(byte);
    return byte;
}

bool sizeAllowed(std::uint16_t width, std::uint16_t height) {
    return width != 0 && width <= widestPicture && height != 0 && height <= tallestPicture;
}

int indentOf(Refusal refusal) { return refusal == Refusal::format ? 25 : 16; }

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

// Offsets 0, 1, 14 and 26 decide; 18-19, 22-23 and 28 are taken. A failing
// test ends the reading, and the file is closed on both paths.
BitmapInfo probeBitmap(FileNumbers& files, int number, const std::string& name) {
    files.open(name, number);
    const auto readOne = [&](std::uint8_t& target) { files.readByte(number, target); };
    std::uint8_t byte = 0;
    BitmapInfo info;
    const bool recognised = [&] {
        if (readBytes(readOne, byte, 1) != letterB) return false;
        if (readBytes(readOne, byte, 1) != letterM) return false;
        readBytes(readOne, byte, 9);
        if (readBytes(readOne, byte, 4) != infoHeaderSize) return false;
        info.width = readBytes(readOne, byte, 4);
        info.width += 256 * readBytes(readOne, byte, 1);
        info.height = readBytes(readOne, byte, 3);
        info.height += 256 * readBytes(readOne, byte, 1);
        if (readBytes(readOne, byte, 3) != colourPlanes) return false;
        info.bitCount = readBytes(readOne, byte, 2);
        return true;
    }();
    files.close(number);
    return recognised ? info : BitmapInfo{};
}

// The size test comes before the planes and bit-count tests, so a 200 x 100
// picture of 8 bits is refused for its size. Bytes 10 to 13 pass by anyway on
// the way to offset 14; they are kept as the pixel-data offset.
HeaderCheck checkHeader(ByteReader& reader) {
    const auto readOne = [&](std::uint8_t& target) { reader.readByte(target); };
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
    if (!sizeAllowed(info.width, info.height)) return refuse(Refusal::size);
    if (readBytes(readOne, byte, 3) != colourPlanes) return refuse(Refusal::format);
    check.bitCount = readBytes(readOne, byte, 2);
    if (check.bitCount != acceptedBitCount) return refuse(Refusal::bitCount);
    info.bitCount = acceptedBitCount;
    info.pixelDataOffset = offset;
    return check;
}

std::optional<BitmapInfo> checkChosenBitmap(ByteReader& reader, ConsoleScreen& screen) {
    const HeaderCheck check = checkHeader(reader);
    if (check.accepted()) return check.info;
    showRefusal(screen, *check.refusal, check.bitCount);
    return std::nullopt;
}

// No clearing and no positioning: the three line ends in black scroll the
// screen as needed, and the message's own line end brings in a row in its colours.
void showRefusal(ConsoleScreen& screen, Refusal refusal, std::uint8_t bitCount) {
    screen.setColor(0, 0);
    for (int i = 0; i < 3; ++i) screen.newLine();
    screen.print(blanks(indentOf(refusal)));
    screen.setColor(12, 1);
    if (refusal == Refusal::bitCount) screen.printUnsigned(bitCount, 8);
    screen.print(refusalMessage(refusal));
    screen.newLine();
    screen.pause(refusalPauseMs);
}

}  // namespace orvantix
