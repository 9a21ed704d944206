#pragma once
// Formats 1 and 2: one entry per pixel, as a 16-bit word or as high and low byte.

#include "bitmap/bitmap_info.h"

namespace orvantix {

class DataFileWriter;

void writeWordEntry(DataFileWriter& writer, PixelWord word);
void writeBytePairEntry(DataFileWriter& writer, PixelWord word);

}  // namespace orvantix
