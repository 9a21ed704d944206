#include "writers/raw_formats.h"

#include "writers/data_file_writer.h"

namespace orvantix {

void writeWordEntry(DataFileWriter& writer, PixelWord word) {
    writer.beginEntry();
    writer.out.writeUnsigned(word, 16);
    writer.out.print("%");
}

// High byte first; the ", " inside the entry is the same as between entries.
void writeBytePairEntry(DataFileWriter& writer, PixelWord word) {
    writer.beginEntry();
    writer.out.writeUnsigned(word / 256, 8);
    writer.out.print(", ");
    writer.out.writeUnsigned(word % 256, 8);
}

}  // namespace orvantix
