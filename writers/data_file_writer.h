#pragma once
// The one output file of a conversion: header, dimensions, data lines eight
// entries long with label lines in long tables, trailer, and the byte count.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "bitmap/bitmap_info.h"
#include "platform/core/clock.h"
#include "platform/core/fixed_field.h"
#include "platform/core/text_output_file.h"
#include "writers/entry_cursor.h"
#include "writers/raw_formats.h"
#include "writers/run_length.h"
#include "writers/table_text.h"

namespace orvantix {

// The formats of the menu's entries 1 to 3, numbered as the menu numbers them;
// their facts are in formatFacts below.
enum class OutputFormat : std::uint8_t {
    words = 1,       // one 16-bit word per pixel, "63488%"
    bytePairs = 2,   // high and low byte per pixel
    runTriples = 3,  // high byte, low byte and count of further equal pixels per run
};

constexpr std::uint16_t labelThreshold = 3072;

// What one entry of a table stands for, as the table reader takes it back.
struct EntryValue {
    PixelWord word = 0;
    std::uint32_t pixels = 1;  // the pixels of the entry: 1, or the run's length
};

// An entry of a table as the table reader takes it apart: its count of
// numbers, the largest each may be, the text that ends each number ("%" or
// none), and what the numbers stand for (entryValueOf).
struct EntryLayout {
    std::uint8_t numbers;
    unsigned numberLimit;
    std::string_view numberEnd;
    // The word as its high and low byte, the first two numbers; otherwise the
    // first number is the word.
    bool wordAsBytes;
    // The last number counts the further pixels of a run: a run ends only at
    // another word or at 256 pixels, and the pixel that ends one is taken
    // before its entry is written.
    bool countsRuns;
};

// What an entry stands for, from its numbers (layout.numbers of them, each
// within the limit).
constexpr EntryValue entryValueOf(const EntryLayout& layout, const unsigned* numbers) {
    const auto word =
        static_cast<PixelWord>(layout.wordAsBytes ? numbers[0] * 256 + numbers[1] : numbers[0]);
    return EntryValue{word, layout.countsRuns ? numbers[layout.numbers - 1] + 1 : 1};
}

// What varies by format, in one place: every screen, command, reader and page
// that names, offers, writes or reads a format takes it from here.
struct FormatFacts {
    OutputFormat format;              // its number in the menu and on the command line
    std::string_view name;            // in commands and reports: "words", "bytes", "rle"
    std::string_view menuText;        // the menu's entry after "N. "
    std::string_view summary;         // what its entries are, in the help's list of formats
    std::string_view ending;          // appended to the source name
    std::string_view resolutionText;  // the header line before "<width>x<height>"
    std::string_view layoutLine;      // a header line naming the entry's parts; "" for none
    std::uint8_t bytesPerEntry;       // what one data entry adds to the byte count
    unsigned labelDistance;           // pixels taken before a label line is due
    // Takes one pixel: writes its entry, or adds it to the pending run. Inline,
    // so that the conversion's loop, compiled for each format (see
    // withFormatIndex), has it in its body.
    void (*putPixel)(EntryCursor& cursor, PixelWord word);
    EntryLayout entry;  // how the table reader takes an entry apart
};

// The facts of every format, in menu order. A label line comes a little before
// the threshold's worth of table bytes: after 3064 pixels of two bytes each, or
// after 1016 runs of three.
inline constexpr FormatFacts formatFacts[] = {
    {OutputFormat::words,
     "words",
     "Bascom Data 16 Bit RAW (16bit Blocks)",
     "16-bit words",
     "_16.txt",
     "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: ",
     "",
     2,
     labelThreshold - 8,
     writeWordEntry,
     {1, 65535, "%", false, false}},
    {OutputFormat::bytePairs,
     "bytes",
     "Bascom Data  8 Bit RAW (HighByte / LowByte",
     "high and low bytes",
     ".txt",
     "'Konvertiertes Bitmap - Aufloesung: ",
     "",
     2,
     labelThreshold - 8,
     writeBytePairEntry,
     {2, 255, "", true, false}},
    {OutputFormat::runTriples,
     "rle",
     "Bascom Data  8 BIT RLE (HighByte / LowByte / Run Count)",
     "run-length triples",
     "_RLE.txt",
     "'In RLE Konvertiertes Bitmap - Aufloesung: ",
     "'Datenformat: HighByte, LowByte, Run Count",
     3,
     labelThreshold / 3 - 8,
     addPixelToRun,
     {3, 255, "", true, true}},
};

constexpr const FormatFacts& factsOf(OutputFormat format) {
    return formatFacts[static_cast<int>(format) - 1];
}

// Calls take with the index of format's row in formatFacts as a compile-time
// constant (a std::integral_constant), so that a loop in take is compiled once
// for every format of the table, with the row's entry writer a direct call.
template <typename Take, std::size_t index = 0>
void withFormatIndex(OutputFormat format, Take take) {
    if constexpr (index < std::size(formatFacts)) {
        if (formatFacts[index].format == format) {
            take(std::integral_constant<std::size_t, index>());
            return;
        }
        withFormatIndex<Take, index + 1>(format, take);
    }
}

// The number the menu shows for format, 1 to 3.
constexpr int menuEntryOf(OutputFormat format) { return static_cast<int>(format); }
// The format of menu entry 1 to 3; none for any other entry.
constexpr std::optional<OutputFormat> formatOfMenuEntry(int entry) {
    for (const FormatFacts& facts : formatFacts)
        if (menuEntryOf(facts.format) == entry) return facts.format;
    return std::nullopt;
}

// Every format, in menu order.
inline constexpr auto allFormats = [] {
    std::array<OutputFormat, std::size(formatFacts)> formats{};
    for (std::size_t i = 0; i < formats.size(); ++i) formats[i] = formatFacts[i].format;
    return formats;
}();

// The table lists the formats in the order of their numbers, from 1, so that
// factsOf finds each at its number.
constexpr bool formatTableInOrder() {
    for (std::size_t i = 0; i < std::size(formatFacts); ++i)
        if (menuEntryOf(formatFacts[i].format) != static_cast<int>(i) + 1) return false;
    return true;
}
static_assert(formatTableInOrder());

// The ending appended to the source name: "_16.txt", ".txt" or "_RLE.txt".
constexpr std::string_view destinationEnding(OutputFormat format) { return factsOf(format).ending; }

// What close reports: the byte count of the tables, and whether the file
// really reached the disk (and if not, why).
struct DataFileResult {
    std::uint32_t bytesWritten = 0;
    OutputFailure failure = OutputFailure::none;
    bool hadTable = false;      // a file of the destination's name was there before
    bool tableDamaged = false;  // a failed rewrite in place left that file part new
    bool complete() const { return failure == OutputFailure::none; }
};

// What a failed close says of the file of the table's name: after that name,
// that it is unchanged, or that a rewrite in place broke off in it; and what
// it says when no such file stood there.
constexpr std::string_view unchangedTableNote = " is unchanged";
constexpr std::string_view damagedTableNote = " may be incomplete";
constexpr std::string_view noTableWrittenText = "no table was written";
constexpr std::string_view oldTableNote(const DataFileResult& result) {
    return result.tableDamaged ? damagedTableNote : unchangedTableNote;
}

// What a file whose close failed reports: its reason (never created, when it
// names none) and what became of a file of its name.
DataFileResult failedCloseResult(const TextOutputFile& out, std::uint32_t bytesWritten);

class DataFileWriter {
public:
    DataFileWriter();

    // Creates sourceName + ending in the current directory of system, takes
    // the label stamp from one reading of clock and writes the header up to
    // the dimensions. Every state field starts afresh. Call it once per
    // writer, or again after close.
    void open(System& system, const std::string& sourceName, OutputFormat format,
              const BitmapInfo& info, const LocalTimeSource& clock);
    // As open, but the table replaces the file at path instead, however that is
    // named; sourceName is only the picture's name inside the table.
    void openFile(System& system, const std::string& path, const std::string& sourceName,
                  OutputFormat format, const BitmapInfo& info, const LocalTimeSource& clock);
    // As open, but the table is written into text (emptied first) instead of a
    // file; close leaves it complete there. The caller keeps text alive until then.
    void openInMemory(std::string& text, const std::string& sourceName, OutputFormat format,
                      const BitmapInfo& info, const LocalTimeSource& clock);
    // Counts the pixel for the label rule and hands it to the format's entry
    // writer; nothing before the first open. A loop over many pixels takes
    // them through one entryCursor instead, as writeTable does.
    void putPixel(PixelWord word);
    // Writes the pending run (run triples), the trailer, and puts the file in
    // place. The count is reported whether or not the file reached the disk;
    // a writer never opened reports its file as not created.
    DataFileResult close();

    // A cursor on this writer's counters and output, for the entries of a
    // stretch of pixels; nothing else may write here until its storeBack.
    EntryCursor entryCursor() {
        return EntryCursor(*this, out, counters, facts != nullptr ? facts->bytesPerEntry : 0);
    }

    // The name the labels begin with, for a table among others in one program
    // (see label_name.h): set before open and kept for every file after;
    // empty for the head label "bildname:" and label lines of the stamp.
    std::string labelName;

    // State the line and label steps share.
    TextOutputFile out;
    const FormatFacts* facts = nullptr;  // of the format; none before the first open
    FixedField stamp{tableText::labelFieldWidth};
    FixedField label{tableText::labelFieldWidth};
    std::uint16_t labelCounter = 0;
    EntryCounters counters;  // between the cursors

private:
    void startAfresh(OutputFormat format, const LocalTimeSource& clock);
    void writeHeader(const std::string& sourceName, const BitmapInfo& info);
};

// "MMDDYYYYhhmmss" of the given moment, always labelStampLength characters.
std::string labelStamp(const LocalTime& t);
constexpr std::size_t labelStampLength = 14;

}  // namespace orvantix
