#pragma once
// A picture turned into its table without any screen: the same checks, the
// same refusals and the same bytes as the interactive conversion, into a file
// that replaces its namesake once complete, or into memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bitmap_info.h"
#include "bitmap/header_reader.h"
#include "platform/core/clock.h"
#include "platform/core/file_numbers.h"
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
    bool accepted() const { return !refusal.has_value(); }
};

// The refusal as the program shows it, "" for an accepted picture: the
// message, after the bit count for the bit-count refusal.
std::string refusalText(const PictureVerdict& verdict);

// The interactive program's header check on a bitmap read from its first byte.
PictureVerdict checkBitmap(ByteReader& reader);

// The same, and for what it refuses the decoder of other formats (PNG, JPEG,
// GIF, bitmaps of every header and depth): its size limits and refusal
// texts are the check's. reader must be open on bytes; a picture the check
// accepts is read as the interactive program reads it.
PictureVerdict checkAnyPicture(ByteReader& reader, std::string_view bytes);

struct TableWriting {
    DataFileResult result;
    bool ranShort = false;  // the bitmap ended inside its pixels; they read as black
};

// Gives every pixel of the picture to writer in storage order, as the
// conversion screen does, and closes it. The caller has opened writer on the
// table's destination with the picture's size.
TableWriting writeTable(AcceptedPicture& picture, DataFileWriter& writer);

// All in memory, for front ends without files: the verdict, and for an
// accepted picture its table text and byte count.
struct TableInMemory {
    PictureVerdict verdict;
    TableWriting writing;
    std::string text;
};
TableInMemory convertPicture(std::string_view bytes, OutputFormat format,
                             const std::string& sourceName, const LocalTime& stamp,
                             bool anyPicture);

}  // namespace orvantix
