#pragma once
// The one way from a picture to its table, for every front end: the header
// check and its refusal texts, the picture's pixels in storage order, and the
// table written from them into a file that replaces its namesake once
// complete, or into memory, with progress told after every pixel.
//
//   bytes or a file --check--> AcceptedPicture --PictureSource--> writeTable --> TableSink
//
// A stage that changes the picture before its table is written (scaling,
// another colour reduction) takes the AcceptedPicture and hands on one whose
// words it made itself (bitmap null, words filled); the source and the writer
// stay as they are.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "pictures/fit.h"
#include "platform/core/clock.h"
#include "platform/core/file_numbers.h"
#include "platform/core/system.h"
#include "writers/data_file_writer.h"

namespace orvantix {

// A picture that passed its checks, ready to give its words in storage order.
struct AcceptedPicture {
    BitmapInfo info;
    ByteReader* bitmap = nullptr;  // a plain 24-bit bitmap, standing after its header
    std::vector<PixelWord> words;  // a picture of another kind, decoded (when bitmap is null)
};

struct PictureVerdict {
    std::optional<Refusal> refusal;
    std::uint8_t bitCount = 0;  // the byte the bit-count refusal shows
    std::string detail;         // why the decoder of other formats could not read it
    AcceptedPicture picture;
    // The size the picture's header declares, as far as it was read; none
    // when it was not (a bitmap read as a stream) or is no picture's.
    std::optional<PictureBox> declaredSize;
    bool accepted() const { return !refusal.has_value(); }
};

// The refusal as the screens and the commands show it: the message, after the
// bit count for the bit-count refusal.
std::string refusalText(Refusal refusal, std::uint8_t bitCount);
// The same for a verdict; "" for an accepted picture.
std::string refusalText(const PictureVerdict& verdict);

// The interactive program's header check on a bitmap read from its first byte.
PictureVerdict checkBitmap(ByteReader& reader);

// The same, and for what it refuses the decoder of other formats (PNG, JPEG,
// GIF, bitmaps of every header and depth): its size limits and refusal
// texts are the check's. reader must be open on bytes; a picture the check
// accepts is read as the interactive program reads it.
PictureVerdict checkAnyPicture(ByteReader& reader, std::string_view bytes);

// What is done to a picture between its check and its table: scaled down to
// fit a box, and its colours reduced by error diffusion instead of by
// dropping their low bits. None by default, and then every table is the one
// the screens write.
struct PictureStages {
    std::optional<PictureBox> fit;
    bool dither = false;
    bool any() const { return fit.has_value() || dither; }
};

// The check of checkAnyPicture (anyPicture) or of checkBitmap, then the
// stages. With fit, a picture larger than the box is decoded (up to the
// decoder's limits for pictures to be fitted) and scaled down to it; a bitmap
// that the check refuses only for its size counts as read without
// anyPicture. With dither, the colours of the picture, decoded, are reduced
// by error diffusion. A picture the stages leave as it was (one that fits,
// without dither) takes the check's way unchanged, so its table is the same.
PictureVerdict checkPicture(ByteReader& reader, std::string_view bytes, bool anyPicture,
                            const PictureStages& stages);

// The name a table gives the picture at path: what follows the last
// separator of the system, so a name the system takes whole (a backslash on
// POSIX) stays whole, as the browser lists it. Where the separator is the
// backslash, "/" and a drive's colon end a folder too, as Windows reads them.
std::string tableNameOf(std::string_view path, std::string_view separator);

// The pixels of an accepted picture, one word at a time in storage order.
// Made before anything is drawn or written: a bitmap is moved to its first
// pixel byte here. The picture must outlive the source.
class PictureSource {
public:
    explicit PictureSource(AcceptedPicture& picture);

    const BitmapInfo& info() const { return picture_.info; }
    std::uint32_t pixelCount() const { return std::uint32_t{info().width} * info().height; }
    // Hands take every pixel in turn; a bitmap's are read as they are taken,
    // a stretch of them at a time (see nextPixels), so the loop that takes
    // them holds nothing of the reading.
    template <typename Take>
    void forEachPixel(Take take) {
        PixelStretch stretch;
        for (std::span<const PixelWord> words = nextPixels(stretch); !words.empty();
             words = nextPixels(stretch))
            for (const PixelWord word : words) take(word);
    }
    // True once some pixel bytes lay past the end of a bitmap (read as black).
    bool ranShort() const { return pixels_.ranShort(); }

private:
    using PixelStretch = std::array<PixelWord, 512>;
    // The pixels that follow those handed on so far; none after the last. A
    // bitmap's are read into stretch: those of a row that its reader's buffer
    // holds, in one step, or the next pixel alone. Decoded words are handed
    // on all at once.
    std::span<const PixelWord> nextPixels(PixelStretch& stretch);

    AcceptedPicture& picture_;
    PixelReader pixels_;
    std::uint32_t handedOn_ = 0;  // the pixels handed on so far
};

// Where a table goes: the file at path in system, which it replaces once
// complete, or (text set) a text in memory, emptied first.
struct TableSink {
    System* system = nullptr;
    std::string path;
    std::string* text = nullptr;
};
inline TableSink tableFile(System& system, std::string path) {
    return TableSink{&system, std::move(path), nullptr};
}
inline TableSink tableInMemory(std::string& text) {
    return TableSink{nullptr, std::string(), &text};
}

// What the table is made as: its format, the picture's name inside it, the
// clock read once for the label stamp, and the name its labels begin with
// (empty for "bildname:" and the stamp's labels).
struct TableRequest {
    OutputFormat format = OutputFormat::words;
    std::string sourceName;
    LocalTimeSource clock;
    std::string labelName = "";
};

struct TableWriting {
    DataFileResult result;
    bool ranShort = false;  // the bitmap ended inside its pixels; they read as black
};

// Opens writer on the sink with the request and the picture's size, the
// table's header written; and closes it, the table complete in its place or
// why not, with the source's word on pixels that lay past its end.
void openTable(DataFileWriter& writer, const TableSink& sink, const TableRequest& request,
               const BitmapInfo& info);
TableWriting closeTable(DataFileWriter& writer, const PictureSource& source);

// What a conversion without a screen is told after each pixel: nothing.
struct NoProgress {
    void operator()(std::uint32_t) const {}
};

// Opens the sink, gives every pixel of source to the format's entry writer,
// calling progress(pixels written so far) after each, and closes it. The loop
// is compiled once for each format, so the entry writer is a direct call
// inlined into it, and one entry cursor holds the writer's position and
// counters across it. The progress is a template parameter, so the screen's
// redraw is compiled into the loop and a conversion without one pays nothing
// for it.
template <typename Progress = NoProgress>
TableWriting writeTable(PictureSource& source, const TableSink& sink, const TableRequest& request,
                        Progress progress = {}) {
    DataFileWriter writer;
    openTable(writer, sink, request, source.info());
    withFormatIndex(request.format, [&](auto formatIndex) {
        constexpr auto putPixel = formatFacts[formatIndex].putPixel;
        EntryCursor cursor = writer.entryCursor();
        std::uint32_t written = 0;
        source.forEachPixel([&](PixelWord word) {
            cursor.countPixel();
            putPixel(cursor, word);
            progress(++written);
        });
        cursor.storeBack();
    });
    return closeTable(writer, source);
}

// All in memory, for front ends without files: the verdict, and for an
// accepted picture its table text and byte count.
struct TableInMemory {
    PictureVerdict verdict;
    TableWriting writing;
    std::string text;
};
TableInMemory convertPicture(std::string_view bytes, OutputFormat format,
                             const std::string& sourceName, const LocalTime& stamp, bool anyPicture,
                             const std::string& labelName = "", const PictureStages& stages = {});

}  // namespace orvantix
