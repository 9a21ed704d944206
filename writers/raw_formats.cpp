#include "writers/raw_formats.h"

#include "writers/data_file_writer.h"

namespace orvantix {

// "63488%": at most five digits and the sign.
void writeWordEntry(DataFileWriter& writer, PixelWord word) {
    writer.writeEntry<6>([word](char* at) {
        at = TextOutputFile::putDecimal(at, word);
        *at = '%';
        return at + 1;
    });
}

// High byte first; the ", " inside the entry is the same as between entries.
void writeBytePairEntry(DataFileWriter& writer, PixelWord word) {
    writer.writeEntry<8>([word](char* at) {
        at = TextOutputFile::putDecimal(at, word / 256);
        at[0] = ',';
        at[1] = ' ';
        return TextOutputFile::putDecimal(at + 2, word % 256);
    });
}

}  // namespace orvantix
