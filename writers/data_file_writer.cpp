#include "writers/data_file_writer.h"

#include "platform/text_rules.h"
#include "writers/raw_formats.h"
#include "writers/run_length.h"

namespace orvantix {

namespace {

constexpr std::string_view ruleLine =
    "'#################################################################################";
constexpr std::string_view labelComment = "           'Longdatareadhelper";
constexpr std::string_view formatThreeLayout = "'Datenformat: HighByte, LowByte, Run Count";
constexpr std::uint8_t itemsPerLine = 8;
constexpr std::uint8_t itemsAtOpen = 10;  // above 8: the first entry opens a new line

bool writesFile(OutputFormat format) { return format >= 1 && format <= 3; }

std::string_view resolutionText(OutputFormat format) {
    switch (format) {
        case 1:
            return "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: ";
        case 2:
            return "'Konvertiertes Bitmap - Aufloesung: ";
        case 3:
            return "'In RLE Konvertiertes Bitmap - Aufloesung: ";
        default:
            return "";
    }
}

}  // namespace

std::string_view destinationEnding(OutputFormat format) {
    switch (format) {
        case 1:
            return "_16.txt";
        case 2:
            return ".txt";
        case 3:
            return "_RLE.txt";
        default:
            return "";
    }
}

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

void DataFileWriter::open(const std::string& sourceName, OutputFormat format,
                          const BitmapInfo& info, const LocalTimeSource& clock) {
    this->format = format;
    stamp.assign(labelStamp(clock ? clock() : LocalTime{}));
    label.assign("");
    itemsOnLine = itemsAtOpen;
    pixelsSinceLabel = 0;
    labelCounter = 0;
    bytesWritten = 2;
    runStarted = false;
    previousWord = 0;
    runCount = 0;
    if (!writesFile(format)) return;
    out.create(sourceName + std::string(destinationEnding(format)));

    out.print(ruleLine);
    out.newLine();
    out.print("bildname:");
    out.padToZone();
    out.print("'originalname: ");
    out.print(sourceName);
    out.newLine();
    out.print(resolutionText(format));
    out.writeUnsigned(info.width, 16);
    out.print("x");
    out.writeUnsigned(info.height, 16);
    out.newLine();
    if (format == 3) {
        out.print(formatThreeLayout);
        out.newLine();
    }
    out.newLine();
    out.print("data ");
    out.writeUnsigned(info.width, 16);
    out.print(", ");
    out.writeUnsigned(info.height, 16);
}

void DataFileWriter::putPixel(PixelWord word) {
    ++pixelsSinceLabel;
    switch (format) {
        case 1:
            writeWordEntry(*this, word);
            break;
        case 2:
            writeBytePairEntry(*this, word);
            break;
        case 3:
            addPixelToRun(*this, word);
            break;
        default:
            break;
    }
}

// The label test runs only where a new line is due. The pixel being taken is
// already counted, and resetting the count leaves it out of the next stretch.
void DataFileWriter::beginEntry(unsigned limit) {
    ++itemsOnLine;
    if (itemsOnLine < itemsPerLine) {
        out.print(", ");
        return;
    }
    if (pixelsSinceLabel >= limit) {
        ++labelCounter;
        label.assign(stamp.content());
        label.append(unsignedText(labelCounter));
        label.append(":");
        pixelsSinceLabel = 0;
        out.newLine();
        out.print(label.text());
        out.print(labelComment);
    }
    out.newLine();
    out.print("data ");
    itemsOnLine = 0;
}

DataFileResult DataFileWriter::close() {
    if (!writesFile(format)) return DataFileResult{bytesWritten, OutputFailure::notCreated};
    if (format == 3 && runStarted) writeTriple(*this);
    out.newLine();
    out.print("'End of Bitmap");
    out.newLine();
    out.print(ruleLine);
    out.newLine();
    if (out.close()) return DataFileResult{bytesWritten, OutputFailure::none};
    const OutputFailure failure = out.failure();
    return DataFileResult{bytesWritten,
                          failure == OutputFailure::none ? OutputFailure::notCreated : failure};
}

}  // namespace orvantix
