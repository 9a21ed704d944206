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

// "248, 0, 255": three numbers of at most three digits.
void writeTriple(DataFileWriter& writer) {
    const PixelWord word = writer.previousWord;
    const std::uint8_t count = writer.runCount;
    writer.writeEntry<13>([word, count](char* at) {
        at = TextOutputFile::putDecimal(at, word / 256);
        at[0] = ',';
        at[1] = ' ';
        at = TextOutputFile::putDecimal(at + 2, word % 256);
        at[0] = ',';
        at[1] = ' ';
        return TextOutputFile::putDecimal(at + 2, count);
    });
}

}  // namespace orvantix
