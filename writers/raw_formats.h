#pragma once
// Formats 1 and 2: one entry per pixel, as a 16-bit word or as high and low byte.

#include "bitmap/bitmap_info.h"
#include "platform/core/text_output_file.h"
#include "writers/entry_cursor.h"

namespace orvantix {

// "63488%": at most five digits and the sign.
inline void writeWordEntry(EntryCursor& cursor, PixelWord word) {
    cursor.writeEntry<6>([word](char* at) {
        at = TextOutputFile::putDecimal(at, word);
        *at = '%';
        return at + 1;
    });
}

// High byte first; the ", " inside the entry is the same as between entries.
inline void writeBytePairEntry(EntryCursor& cursor, PixelWord word) {
    cursor.writeEntry<8>([word](char* at) {
        at = TextOutputFile::putDecimal(at, word / 256);
        at[0] = ',';
        at[1] = ' ';
        return TextOutputFile::putDecimal(at + 2, word % 256);
    });
}

}  // namespace orvantix
