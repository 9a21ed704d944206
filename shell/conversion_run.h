#pragma once

#include "bitmap/bitmap_info.h"
#include "writers/data_file_writer.h"

namespace orvantix {

class ByteReader;
struct ProgramState;

// Converts the open bitmap in the chosen format, with its progress screen and
// result; closes the bitmap file before the result is shown.
void runConversion(ProgramState& state, OutputFormat format, const BitmapInfo& info);

}  // namespace orvantix
