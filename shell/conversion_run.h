#pragma once

#include "bitmap/bitmap_info.h"
#include "writers/data_file_writer.h"

namespace orvantix {

class ByteReader;
struct ProgramState;

// Converts the open bitmap under state.bitmapFileNumber (standing where the
// header check left it) in format 1, 2 or 3, with its progress screen, and
// closes it before the result is shown for 3000 ms. A table that reached the
// disk shows "!!! Done !!!" and the byte count; one that did not shows, in the
// same rows and colours, "!!! Not written: <reason> !!!" and "<destination> is
// unchanged" (or "no table was written" where there was none). Picture data
// that ended early adds a note on row 20.
void runConversion(ProgramState& state, OutputFormat format, const BitmapInfo& info);

}  // namespace orvantix
