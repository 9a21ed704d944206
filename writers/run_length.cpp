#include "writers/run_length.h"

#include "writers/data_file_writer.h"

namespace orvantix {

namespace {
constexpr std::uint8_t longestRunCount = 255;  // a triple holds at most 256 pixels
}

// The limit test comes before the comparison: the 257th equal pixel ends the
// run whatever its word. The pixel that ends a run opens the next one.
void addPixelToRun(DataFileWriter& writer, PixelWord word) {
    if (!writer.runStarted) {
        writer.runStarted = true;
        writer.previousWord = word;
        return;
    }
    if (writer.runCount == longestRunCount || word != writer.previousWord) {
        writeTriple(writer);
        writer.runCount = 0;
        writer.previousWord = word;
        return;
    }
    ++writer.runCount;
}

void writeTriple(DataFileWriter& writer) {
    writer.beginEntry();
    writer.out.writeUnsigned(writer.previousWord / 256, 8);
    writer.out.print(", ");
    writer.out.writeUnsigned(writer.previousWord % 256, 8);
    writer.out.print(", ");
    writer.out.writeUnsigned(writer.runCount, 8);
}

}  // namespace orvantix
