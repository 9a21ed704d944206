#include "conversion/picture_conversion.h"

#include <algorithm>
#include <cstdint>

#include "pictures/declared_size.h"
#include "pictures/dither.h"
#include "pictures/fit.h"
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

namespace {

// The decoder's refusal of a picture the check refused: its size and bit
// count refusals win (a bitmap stored top row first has a height the check
// cannot take, and one run-length coded is refused for its bits whatever its
// row order); otherwise the check's refusal stands, with the decoder's reason.
void takeDecoderRefusal(PictureVerdict& verdict, Refusal refusal, std::uint8_t bitCount,
                        std::string detail) {
    if (refusal == Refusal::size) {
        verdict.refusal = Refusal::size;
        verdict.detail.clear();
        return;
    }
    if (refusal == Refusal::bitCount) {
        verdict.refusal = Refusal::bitCount;
        verdict.bitCount = bitCount;
    }
    verdict.detail = std::move(detail);
}

std::optional<PictureBox> declaredSizeOf(std::string_view bytes) {
    const std::optional<DeclaredPicture> declared = declaredPicture(bytes);
    if (!declared || declared->width < 0 || declared->height < 0 ||
        declared->width > UINT32_MAX || declared->height > UINT32_MAX)
        return std::nullopt;
    return PictureBox{static_cast<std::uint32_t>(declared->width),
                      static_cast<std::uint32_t>(declared->height)};
}

// A bitmap of the one kind the check takes but for its size: 24 bits a pixel,
// not compressed.
bool plainBitmapOfAnySize(std::string_view bytes) {
    const std::optional<DeclaredPicture> declared = declaredPicture(bytes);
    return declared && declared->kind == PictureKind::bitmap && declared->bitCount == 24 &&
           declared->compression == 0;
}

// Whether the stages would leave the picture the check accepted as it is.
bool stagesKeep(const PictureVerdict& verdict, const PictureStages& stages) {
    if (stages.dither) return false;
    const BitmapInfo& info = verdict.picture.info;
    return !stages.fit || fittedSize(info.width, info.height, *stages.fit) ==
                              PictureBox{info.width, info.height};
}

}  // namespace

PictureVerdict checkAnyPicture(ByteReader& reader, std::string_view bytes) {
    PictureVerdict verdict = checkBitmap(reader);
    if (verdict.accepted()) return verdict;
    PictureDecoding decoding = decodePicture(bytes);
    if (!decoding.decoded()) {
        takeDecoderRefusal(verdict, *decoding.refusal, decoding.bitCount,
                           std::move(decoding.detail));
        return verdict;
    }
    PictureVerdict decoded;
    decoded.picture.info = BitmapInfo{decoding.picture.width, decoding.picture.height, 24, 0};
    decoded.picture.words = std::move(decoding.picture.words);
    return decoded;
}

PictureVerdict checkPicture(ByteReader& reader, std::string_view bytes, bool anyPicture,
                            const PictureStages& stages) {
    PictureVerdict verdict = stages.any() || !anyPicture ? checkBitmap(reader)
                                                         : checkAnyPicture(reader, bytes);
    verdict.declaredSize = declaredSizeOf(bytes);
    if (!stages.any() || (verdict.accepted() && stagesKeep(verdict, stages))) return verdict;
    const bool decodable =
        verdict.accepted() || anyPicture ||
        (stages.fit && verdict.refusal == Refusal::size && plainBitmapOfAnySize(bytes));
    if (!decodable) return verdict;
    ColourDecoding decoding = decodeColours(bytes, stages.fit ? fittingLimits : displayLimits);
    if (!decoding.decoded()) {
        // A bitmap the check takes that the decoder cannot read (one cut
        // short) keeps the check's way: its table as without the stages.
        if (verdict.accepted()) return verdict;
        takeDecoderRefusal(verdict, *decoding.refusal, decoding.bitCount,
                           std::move(decoding.detail));
        return verdict;
    }
    const ColourPicture picture =
        stages.fit ? fitPicture(decoding.picture, *stages.fit) : std::move(decoding.picture);
    PictureVerdict staged;
    staged.declaredSize = verdict.declaredSize;
    if (picture.pixels.empty()) {
        staged.refusal = Refusal::format;
        staged.detail = "the picture could not be scaled";
        return staged;
    }
    staged.picture.info = BitmapInfo{static_cast<std::uint16_t>(picture.width),
                                     static_cast<std::uint16_t>(picture.height), 24, 0};
    staged.picture.words = stages.dither ? ditheredWords(picture) : plainWords(picture);
    return staged;
}

std::string tableNameOf(std::string_view path, std::string_view separator) {
    const std::string_view cuts = separator == "\\" ? std::string_view("\\/:") : separator;
    const std::size_t last = path.find_last_of(cuts);
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

PictureSource::PictureSource(AcceptedPicture& picture) : picture_(picture) {
    if (picture.bitmap != nullptr) pixels_.skipToPixels(*picture.bitmap, picture.info);
}

std::span<const PixelWord> PictureSource::nextPixels(PixelStretch& stretch) {
    if (picture_.bitmap == nullptr) {
        const auto rest = std::span<const PixelWord>(picture_.words).subspan(handedOn_);
        handedOn_ += static_cast<std::uint32_t>(rest.size());
        return rest;
    }
    const std::uint32_t left = pixelCount() - handedOn_;
    if (left == 0) return {};
    const std::uint32_t read =
        pixels_.readPixels(stretch.data(), std::min<std::uint32_t>(left, stretch.size()));
    handedOn_ += read;
    return std::span<const PixelWord>(stretch.data(), read);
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
                             bool anyPicture, const std::string& labelName,
                             const PictureStages& stages) {
    TableInMemory converted;
    ByteReader reader;
    reader.openBytes(bytes);
    converted.verdict = checkPicture(reader, bytes, anyPicture, stages);
    if (!converted.verdict.accepted()) return converted;
    PictureSource source(converted.verdict.picture);
    converted.writing = writeTable(source, tableInMemory(converted.text),
                                   TableRequest{format, sourceName, [&] { return stamp; }, labelName});
    return converted;
}

}  // namespace orvantix
