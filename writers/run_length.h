#pragma once
// Format 3: runs of equal words as triples of high byte, low byte and the count
// of further pixels (0 to 255); runs go on across row ends.

#include "bitmap/bitmap_info.h"

namespace orvantix {

class DataFileWriter;

void addPixelToRun(DataFileWriter& writer, PixelWord word);
void writeTriple(DataFileWriter& writer);

}  // namespace orvantix
