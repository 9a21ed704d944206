#pragma once
// Where the entry writers put their entries: the cursor holds the output
// position and the counters every entry moves as values of its own, so the
// loop over a picture's pixels keeps them in registers, and hands them back
// to the writer only where a data line begins and where the pixels end.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bitmap/bitmap_info.h"
#include "platform/core/text_output_file.h"
#include "writers/table_text.h"

namespace orvantix {

class DataFileWriter;

// Above the entries of a line: the first entry of a table opens a new line.
constexpr std::uint8_t itemsAtOpen = 10;

// What the entries move, kept in the writer between stretches of pixels.
struct EntryCounters {
    std::uint8_t itemsOnLine = itemsAtOpen;  // the entries of the current data line
    std::uint16_t pixelsSinceLabel = 0;      // pixels taken since the last label line
    std::uint32_t bytesWritten = 2;          // the byte count close reports
    // The pending run, run triples only.
    bool runStarted = false;
    PixelWord previousWord = 0;
    std::uint8_t runCount = 0;
};

// The line and label step before an entry that the cursor does not place
// itself: ", " within a line, or a line break with "data ", preceded by a
// label line once the format's label distance in pixels has been taken since
// the last one; and the entry's bytes counted. Nothing for a writer never
// opened.
void beginEntry(DataFileWriter& writer);

class EntryCursor {
public:
    // Takes the counters and the output position of a writer (which makes
    // its cursors through DataFileWriter::entryCursor).
    EntryCursor(DataFileWriter& writer, TextOutputFile& out, EntryCounters& counters,
                std::uint8_t bytesPerEntry)
        : writer_(writer), out_(out), home_(counters), bytesPerEntry_(bytesPerEntry) {
        takeUp();
    }
    EntryCursor(const EntryCursor&) = delete;
    EntryCursor& operator=(const EntryCursor&) = delete;

    // Hands the counters and the output position back to the writer. Call it
    // once the cursor's last entry is written, before anything else writes.
    void storeBack() {
        if (at_ != nullptr) out_.commit(at_);
        home_ = counters;
    }

    // Counts a pixel taken, for the label rule.
    void countPixel() { ++counters.pixelsSinceLabel; }

    // Writes one entry whose text put forms at a pointer (at most `longest`
    // bytes) and returns the end of. Within a line the ", " and the text are
    // formed straight into the room the output's buffer had for the rest of
    // the line, the way seven of eight entries take; an entry that begins a
    // line, or finds no room, goes through the writer.
    template <std::size_t longest, typename Put>
    void writeEntry(Put put) {
        static_assert(longest <= tableText::longestEntry);
        static_assert(tableText::entrySeparator == ", ");
        if (counters.itemsOnLine + 1 < tableText::entriesPerLine && at_ != nullptr) {
            ++counters.itemsOnLine;
            counters.bytesWritten += bytesPerEntry_;
            at_[0] = ',';
            at_[1] = ' ';
            at_ = put(at_ + 2);
            return;
        }
        char text[longest];
        const char* end = put(text);
        storeBack();
        beginEntry(writer_);
        out_.print(std::string_view(text, static_cast<std::size_t>(end - text)));
        takeUp();
    }

    // The counters as they stand, the run's included.
    EntryCounters counters;

private:
    // Takes the writer's counters and finds room in the output's buffer for
    // every entry left on the current line; none when it lacks the room.
    void takeUp() {
        counters = home_;
        const std::size_t entriesLeft = counters.itemsOnLine + 1 < tableText::entriesPerLine
                                            ? tableText::entriesPerLine - 1 - counters.itemsOnLine
                                            : 0;
        at_ = out_.reserve(entriesLeft *
                           (tableText::entrySeparator.size() + tableText::longestEntry));
    }

    DataFileWriter& writer_;
    TextOutputFile& out_;
    EntryCounters& home_;
    std::uint8_t bytesPerEntry_;
    char* at_ = nullptr;  // where the next entry's ", " goes; none without room
};

}  // namespace orvantix
