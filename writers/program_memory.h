#pragma once
// How many bytes of the controller's program memory a table's data take once
// a Bascom program includes it. The model: the dimensions line holds the width
// and the height as a byte each (neither is above 255); an entry's numbers
// are a 16-bit word each when they end in "%", a byte each otherwise; a data
// line's numbers lie one after another, and a line of an odd number of bytes
// is filled up by one byte to the next 16-bit word of the flash, so that every
// label, a word address, starts on a word. Label lines and comments take none.

#include <cstdint>

#include "writers/data_file_writer.h"

namespace orvantix {

// Bytes of the dimensions line: the width and the height, a byte each.
constexpr std::uint32_t dimensionsBytes = 2;

// The bytes a data line of that many bytes of numbers takes: rounded up to
// whole 16-bit words.
constexpr std::uint32_t dataLineBytes(std::uint32_t numberBytes) {
    return numberBytes + numberBytes % 2;
}

// The program memory of a table of the format holding that many entries
// (pixels in the raw formats, triples in the run-length one), eight to a line.
constexpr std::uint32_t programMemoryBytes(OutputFormat format, std::uint32_t entries) {
    const std::uint32_t perEntry = factsOf(format).bytesPerEntry;
    const std::uint32_t perLine = tableText::entriesPerLine;
    return dataLineBytes(dimensionsBytes) + entries / perLine * dataLineBytes(perLine * perEntry) +
           dataLineBytes(entries % perLine * perEntry);
}

// The same from the byte count a conversion reports (2 and the bytes of the
// entries), which tells the number of entries.
constexpr std::uint32_t programMemoryOfByteCount(OutputFormat format, std::uint32_t byteCount) {
    const std::uint32_t entries =
        byteCount > dimensionsBytes ? (byteCount - dimensionsBytes) / factsOf(format).bytesPerEntry
                                    : 0;
    return programMemoryBytes(format, entries);
}

}  // namespace orvantix
