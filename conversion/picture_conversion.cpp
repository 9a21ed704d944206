#include "conversion/picture_conversion.h"

#include "pictures/picture_reader.h"

namespace orvantix {

std::string refusalText(Refusal refusal, std::uint8_t bitCount) {
    std::string text;
    if (refusal == Refusal::bitCount) text = std::to_string(bitCount);
    return text + std::string(refusalMessage(refusal));
}

std::string refusalText(const PictureVerdict& verdict) {
    return verdict.refusal ? refusalText(*verdict.refusal, verdict.bitCount) : "";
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
// either, the check's refusal stands, except that the decoder's size and bit
// count refusals win (a bitmap stored top row first has a height the check
// cannot take, and one run-length coded is refused for its bits whatever its
// row order).
PictureVerdict checkAnyPicture(ByteReader& reader, std::string_view bytes) {
    PictureVerdict verdict = checkBitmap(reader);
    if (verdict.accepted()) return verdict;
    PictureDecoding decoding = decodePicture(bytes);
    if (!decoding.decoded()) {
        if (decoding.refusal == Refusal::size) {
            verdict.refusal = Refusal::size;
            verdict.detail.clear();
            return verdict;
        }
        if (decoding.refusal == Refusal::bitCount) {
            verdict.refusal = Refusal::bitCount;
            verdict.bitCount = decoding.bitCount;
        }
        verdict.detail = decoding.detail;
        return verdict;
    }
    PictureVerdict decoded;
    decoded.picture.info = BitmapInfo{decoding.picture.width, decoding.picture.height, 24, 0};
    decoded.picture.words = std::move(decoding.picture.words);
    return decoded;
}

std::string tableNameOf(std::string_view path, std::string_view separator) {
    const std::string_view cuts = separator == "\\" ? std::string_view("\\/:") : separator;
    const std::size_t last = path.find_last_of(cuts);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

PictureSource::PictureSource(AcceptedPicture& picture) : picture_(picture) {
    if (picture.bitmap != nullptr) pixels_.skipToPixels(*picture.bitmap, picture.info);
}

void openTable(DataFileWriter& writer, const TableSink& sink, const TableRequest& request,
               const BitmapInfo& info) {
    writer.labelName = request.labelName;
    if (sink.text != nullptr)
        writer.openInMemory(*sink.text, request.sourceName, request.format, info, request.clock);
    else if (sink.system != nullptr)
        writer.openFile(*sink.system, sink.path, request.sourceName, request.format, info,
                        request.clock);
}

TableWriting closeTable(DataFileWriter& writer, const PictureSource& source) {
    TableWriting writing;
    writing.ranShort = source.ranShort();
    writing.result = writer.close();
    return writing;
}

TableInMemory convertPicture(std::string_view bytes, OutputFormat format,
                             const std::string& sourceName, const LocalTime& stamp,
                             bool anyPicture, const std::string& labelName) {
    TableInMemory converted;
    ByteReader reader;
    reader.openBytes(bytes);
    converted.verdict = anyPicture ? checkAnyPicture(reader, bytes) : checkBitmap(reader);
    if (!converted.verdict.accepted()) return converted;
    PictureSource source(converted.verdict.picture);
    converted.writing = writeTable(source, tableInMemory(converted.text),
                                   TableRequest{format, sourceName, [&] { return stamp; }, labelName});
    return converted;
}

}  // namespace orvantix
