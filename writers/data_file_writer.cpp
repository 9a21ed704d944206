#include "writers/data_file_writer.h"

#include "platform/core/text_rules.h"
#include "writers/label_name.h"

namespace orvantix {

namespace {

// The name as the comment of the name line holds it: a comment runs to the end
// of its line, so a CR or LF in the name would end it and make the rest of the
// name source text. Every control character (C0, DEL, C1) becomes "?"; all
// other bytes, invalid UTF-8 included, stay as they are.
std::string commentSafeName(std::string_view name) {
    std::string safe;
    safe.reserve(name.size());
    for (std::size_t pos = 0; pos < name.size();) {
        char32_t ch = 0;
        const std::size_t length = decodeCharacter(name, pos, ch);
        if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F))
            safe += '?';
        else
            safe.append(name.substr(pos, length));
        pos += length;
    }
    return safe;
}

}  // namespace

// The month, day and year of the date text and the hour, minute and second of
// the time text, both of the same moment, so a file made at midnight cannot
// mix the old day with the new time.
std::string labelStamp(const LocalTime& t) {
    const std::string date = dateText(t);
    const std::string time = timeText(t);
    return firstChars(date, 2) + midChars(date, 4, 2) + lastChars(date, 4) + firstChars(time, 2) +
           midChars(time, 4, 2) + lastChars(time, 2);
}

DataFileWriter::DataFileWriter() = default;

void DataFileWriter::open(System& system, const std::string& sourceName, OutputFormat format,
                          const BitmapInfo& info, const LocalTimeSource& clock) {
    startAfresh(format, clock);
    out.create(system, sourceName + std::string(destinationEnding(format)));
    writeHeader(sourceName, info);
}

void DataFileWriter::openFile(System& system, const std::string& path,
                              const std::string& sourceName, OutputFormat format,
                              const BitmapInfo& info, const LocalTimeSource& clock) {
    startAfresh(format, clock);
    out.create(system, path);
    writeHeader(sourceName, info);
}

void DataFileWriter::openInMemory(std::string& text, const std::string& sourceName,
                                  OutputFormat format, const BitmapInfo& info,
                                  const LocalTimeSource& clock) {
    startAfresh(format, clock);
    out.createInMemory(text);
    writeHeader(sourceName, info);
}

void DataFileWriter::startAfresh(OutputFormat format, const LocalTimeSource& clock) {
    facts = &factsOf(format);
    stamp.assign(labelStamp(clock ? clock() : LocalTime{}));
    label.assign("");
    labelCounter = 0;
    counters = EntryCounters{};
}

// The header up to the dimensions; the first entry ends their line.
void DataFileWriter::writeHeader(const std::string& sourceName, const BitmapInfo& info) {
    out.print(tableText::ruleLine);
    out.newLine();
    if (labelName.empty()) {
        out.print(tableText::nameWord);
    } else {
        out.print(labelName);
        out.print(labelNameText::labelEnd);
    }
    out.padToZone();
    out.print(tableText::originalNameWord);
    out.print(commentSafeName(sourceName));
    out.newLine();
    out.print(facts->resolutionText);
    out.writeUnsigned(info.width, 16);
    out.print("x");
    out.writeUnsigned(info.height, 16);
    out.newLine();
    if (!facts->layoutLine.empty()) {
        out.print(facts->layoutLine);
        out.newLine();
    }
    out.newLine();
    out.print(tableText::dataWord);
    out.writeUnsigned(info.width, 16);
    out.print(tableText::entrySeparator);
    out.writeUnsigned(info.height, 16);
}

void DataFileWriter::putPixel(PixelWord word) {
    if (facts == nullptr) return;
    EntryCursor cursor = entryCursor();
    cursor.countPixel();
    facts->putPixel(cursor, word);
    cursor.storeBack();
}

// The label test runs only where a new line is due. The pixel being taken is
// already counted, and resetting the count leaves it out of the next stretch.
void beginEntry(DataFileWriter& writer) {
    if (writer.facts == nullptr) return;
    EntryCounters& counters = writer.counters;
    TextOutputFile& out = writer.out;
    counters.bytesWritten += writer.facts->bytesPerEntry;
    ++counters.itemsOnLine;
    if (counters.itemsOnLine < tableText::entriesPerLine) {
        out.print(tableText::entrySeparator);
        return;
    }
    if (counters.pixelsSinceLabel >= writer.facts->labelDistance) {
        ++writer.labelCounter;
        counters.pixelsSinceLabel = 0;
        out.newLine();
        if (writer.labelName.empty()) {
            writer.label.assign(writer.stamp.content());
            writer.label.append(unsignedText(writer.labelCounter));
            writer.label.append(":");
            out.print(writer.label.text());
        } else {
            out.print(namedLabelField(writer.labelName, writer.labelCounter));
        }
        out.print(tableText::labelComment);
    }
    out.newLine();
    out.print(tableText::dataWord);
    counters.itemsOnLine = 0;
}

DataFileResult DataFileWriter::close() {
    if (facts == nullptr) return DataFileResult{counters.bytesWritten, OutputFailure::notCreated};
    if (counters.runStarted) {
        EntryCursor cursor = entryCursor();
        writeTriple(cursor);
        cursor.storeBack();
    }
    out.newLine();
    out.print(tableText::endLine);
    out.newLine();
    out.print(tableText::ruleLine);
    out.newLine();
    if (out.close())
        return DataFileResult{counters.bytesWritten, OutputFailure::none, out.destinationExisted()};
    return failedCloseResult(out, counters.bytesWritten);
}

DataFileResult failedCloseResult(const TextOutputFile& out, std::uint32_t bytesWritten) {
    const OutputFailure failure = out.failure();
    return DataFileResult{bytesWritten,
                          failure == OutputFailure::none ? OutputFailure::notCreated : failure,
                          out.destinationExisted(), out.destinationDamaged()};
}

}  // namespace orvantix
