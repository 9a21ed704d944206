#include "writers/data_file_writer.h"

#include "platform/core/text_rules.h"
#include "writers/label_name.h"

namespace orvantix {

namespace {

constexpr std::uint8_t itemsAtOpen = 10;  // above 8: the first entry opens a new line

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
    itemsOnLine = itemsAtOpen;
    pixelsSinceLabel = 0;
    labelCounter = 0;
    bytesWritten = 2;
    runStarted = false;
    previousWord = 0;
    runCount = 0;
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
    ++pixelsSinceLabel;
    facts->putPixel(*this, word);
}

// The label test runs only where a new line is due. The pixel being taken is
// already counted, and resetting the count leaves it out of the next stretch.
void DataFileWriter::beginEntry() {
    bytesWritten += facts->bytesPerEntry;
    ++itemsOnLine;
    if (itemsOnLine < itemsPerLine) {
        out.print(tableText::entrySeparator);
        return;
    }
    if (pixelsSinceLabel >= facts->labelDistance) {
        ++labelCounter;
        pixelsSinceLabel = 0;
        out.newLine();
        if (labelName.empty()) {
            label.assign(stamp.content());
            label.append(unsignedText(labelCounter));
            label.append(":");
            out.print(label.text());
        } else {
            out.print(namedLabelField(labelName, labelCounter));
        }
        out.print(tableText::labelComment);
    }
    out.newLine();
    out.print(tableText::dataWord);
    itemsOnLine = 0;
}

DataFileResult DataFileWriter::close() {
    if (facts == nullptr) return DataFileResult{bytesWritten, OutputFailure::notCreated};
    if (runStarted) writeTriple(*this);
    out.newLine();
    out.print(tableText::endLine);
    out.newLine();
    out.print(tableText::ruleLine);
    out.newLine();
    if (out.close())
        return DataFileResult{bytesWritten, OutputFailure::none, out.destinationExisted()};
    return failedCloseResult(out, bytesWritten);
}

DataFileResult failedCloseResult(const TextOutputFile& out, std::uint32_t bytesWritten) {
    const OutputFailure failure = out.failure();
    return DataFileResult{bytesWritten,
                          failure == OutputFailure::none ? OutputFailure::notCreated : failure,
                          out.destinationExisted(), out.destinationDamaged()};
}

}  // namespace orvantix
