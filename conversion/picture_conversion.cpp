#include "conversion/picture_conversion.h"

#include "bitmap/pixel_reader.h"
#include "pictures/picture_reader.h"

namespace orvantix {

std::string refusalText(const PictureVerdict& verdict) {
    if (!verdict.refusal) return "";
    std::string text;
    if (*verdict.refusal == Refusal::bitCount) text = std::to_string(verdict.bitCount);
    return text + std::string(refusalMessage(*verdict.refusal));
}

PictureVerdict checkBitmap(ByteReader& reader) {
    const HeaderCheck check = checkHeader(reader);
    PictureVerdict verdict;
    verdict.refusal = check.refusal;
    verdict.bitCount = check.bitCount;
    if (check.accepted()) {
        verdict.picture.info = check.info;
        verdict.picture.bitmap = &reader;
    }
    return verdict;
}

// A picture the check refuses goes to the decoder; should that not read it
// either, the check's refusal stands, except that the decoder's size refusal
// wins (a bitmap stored top row first has a height the check cannot take).
PictureVerdict checkAnyPicture(ByteReader& reader, std::string_view bytes) {
    PictureVerdict verdict = checkBitmap(reader);
    if (verdict.accepted()) return verdict;
    PictureDecoding decoding = decodePicture(bytes);
    if (!decoding.decoded()) {
        if (decoding.refusal == Refusal::size) {
            verdict.refusal = Refusal::size;
            verdict.detail.clear();
        } else {
            verdict.detail = decoding.detail;
        }
        return verdict;
    }
    PictureVerdict decoded;
    decoded.picture.info = BitmapInfo{decoding.picture.width, decoding.picture.height, 24, 0};
    decoded.picture.words = std::move(decoding.picture.words);
    return decoded;
}

TableWriting writeTable(AcceptedPicture& picture, DataFileWriter& writer) {
    const BitmapInfo& info = picture.info;
    TableWriting writing;
    if (picture.bitmap != nullptr) {
        PixelReader pixels;
        pixels.skipToPixels(*picture.bitmap, info);
        const std::uint32_t count = std::uint32_t{info.width} * info.height;
        for (std::uint32_t i = 0; i < count; ++i) writer.putPixel(pixels.readPixel());
        writing.ranShort = pixels.ranShort();
    } else {
        for (const PixelWord word : picture.words) writer.putPixel(word);
    }
    writing.result = writer.close();
    return writing;
}

TableInMemory convertPicture(std::string_view bytes, OutputFormat format,
                             const std::string& sourceName, const LocalTime& stamp,
                             bool anyPicture) {
    TableInMemory converted;
    ByteReader reader;
    reader.openBytes(bytes);
    converted.verdict = anyPicture ? checkAnyPicture(reader, bytes) : checkBitmap(reader);
    if (!converted.verdict.accepted()) return converted;
    DataFileWriter writer;
    writer.openInMemory(converted.text, sourceName, format, converted.verdict.picture.info,
                        [&] { return stamp; });
    converted.writing = writeTable(converted.verdict.picture, writer);
    return converted;
}

}  // namespace orvantix
