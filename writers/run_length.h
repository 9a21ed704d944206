#pragma once
// Format 3: runs of equal words as triples of high byte, low byte and the count
// of further pixels (0 to 255); runs go on across row ends.

#include <cstdint>

#include "bitmap/bitmap_info.h"
#include "platform/core/text_output_file.h"
#include "writers/entry_cursor.h"

namespace orvantix {

constexpr std::uint8_t longestRunCount = 255;  // a triple holds at most 256 pixels

// "248, 0, 255": three numbers of at most three digits.
inline void writeTriple(EntryCursor& cursor) {
    const PixelWord word = cursor.counters.previousWord;
    const std::uint8_t count = cursor.counters.runCount;
    cursor.writeEntry<13>([word, count](char* at) {
        at = TextOutputFile::putDecimal(at, word / 256);
        at[0] = ',';
        at[1] = ' ';
        at = TextOutputFile::putDecimal(at + 2, word % 256);
        at[0] = ',';
        at[1] = ' ';
        return TextOutputFile::putDecimal(at + 2, count);
    });
}

// The limit test comes before the comparison: the 257th equal pixel ends the
// run whatever its word. The pixel that ends a run opens the next one.
inline void addPixelToRun(EntryCursor& cursor, PixelWord word) {
    EntryCounters& run = cursor.counters;
    if (!run.runStarted) {
        run.runStarted = true;
        run.previousWord = word;
        return;
    }
    if (run.runCount == longestRunCount || word != run.previousWord) {
        writeTriple(cursor);
        run.runCount = 0;
        run.previousWord = word;
        return;
    }
    ++run.runCount;
}

}  // namespace orvantix
