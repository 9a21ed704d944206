#include "web/api/page_api.h"

#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "conversion/picture_conversion.h"
#include "pictures/fit.h"
#include "pictures/picture_reader.h"
#include "platform/core/file_numbers.h"
#include "platform/core/text_rules.h"
#include "tables/table_reader.h"
#include "writers/data_file_writer.h"
#include "writers/label_name.h"
#include "writers/program_memory.h"

namespace orvantix::web {

namespace {

// Words in storage order (bottom row first) as RGBA rows top row first, in
// the colours a display shows.
std::vector<std::uint8_t> displayPixels(const std::vector<PixelWord>& words, std::uint16_t width,
                                        std::uint16_t height) {
    std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
    for (std::size_t i = 0; i < words.size() && i < std::size_t{width} * height; ++i) {
        const std::size_t storedRow = i / width;
        const std::size_t column = i % width;
        const std::size_t at = ((height - 1 - storedRow) * width + column) * 4;
        const ShownColour colour = shownColour(words[i]);
        rgba[at] = colour.red;
        rgba[at + 1] = colour.green;
        rgba[at + 2] = colour.blue;
        rgba[at + 3] = 255;
    }
    return rgba;
}

PageResult refusalOf(const PictureVerdict& verdict) {
    PageResult result;
    result.outcome = Outcome::refused;
    result.message = refusalText(verdict);
    result.depth = verdict.bitCount;
    return result;
}

PictureStages stagesOf(PageStages stages) {
    return {stages.fit ? std::optional<PictureBox>(displayBox) : std::nullopt, stages.dither};
}

int depthOf(const AcceptedPicture& picture) {
    return picture.bitmap != nullptr ? picture.info.bitCount : 0;
}

// The formats' numbers as a choice, from the format table: "1, 2 or 3".
std::string formatNumbersText() {
    std::string text;
    for (std::size_t i = 0; i < std::size(formatFacts); ++i) {
        if (i > 0) text += i + 1 == std::size(formatFacts) ? " or " : ", ";
        text += std::to_string(menuEntryOf(formatFacts[i].format));
    }
    return text;
}

}  // namespace

PageResult readPicture(std::string_view picture, bool anyPicture, PageStages stages) {
    ByteReader reader;
    reader.openBytes(picture);
    const PictureVerdict verdict = checkPicture(reader, picture, anyPicture, stagesOf(stages));
    if (!verdict.accepted()) return refusalOf(verdict);
    PageResult result;
    result.outcome = Outcome::done;
    result.width = verdict.picture.info.width;
    result.height = verdict.picture.info.height;
    result.depth = depthOf(verdict.picture);
    return result;
}

std::string labelNameProblem(std::string_view labelName) {
    return labelNameFaultText(labelNameFault(labelName), labelName);
}

PageResult convertPicture(std::string_view picture, std::string_view name, int format,
                          const LocalTime& stamp, bool anyPicture, std::string_view labelName,
                          PageStages stages) {
    const std::optional<OutputFormat> chosen = formatOfMenuEntry(format);
    if (!chosen) {
        PageResult refused;
        refused.message = "The format must be " + formatNumbersText();
        return refused;
    }
    // An empty name is none: the table's labels are "bildname:" and the stamp's.
    if (!labelName.empty() && !labelNameProblem(labelName).empty()) {
        PageResult refused;
        refused.message = labelNameProblem(labelName);
        return refused;
    }
    const TableInMemory converted =
        orvantix::convertPicture(picture, *chosen, std::string(name), stamp, anyPicture,
                                 std::string(labelName), stagesOf(stages));
    if (!converted.verdict.accepted()) return refusalOf(converted.verdict);
    PageResult result;
    if (!converted.writing.result.complete()) {
        result.message =
            "not written: " + std::string(failureText(converted.writing.result.failure));
        return result;
    }
    const BitmapInfo& info = converted.verdict.picture.info;
    result.outcome = Outcome::done;
    result.text = converted.text;
    result.fileName = std::string(name) + std::string(destinationEnding(*chosen));
    result.byteCount = converted.writing.result.bytesWritten;
    result.programBytes = programMemoryOfByteCount(*chosen, result.byteCount);
    result.format = format;
    result.width = info.width;
    result.height = info.height;
    result.depth = depthOf(converted.verdict.picture);
    // The preview is the table read back, so it shows what the table holds.
    const TableReading reading = readTable(result.text);
    result.pixels = displayPixels(reading.words, info.width, info.height);
    if (converted.writing.ranShort) result.note = std::string(ranShortNote);
    return result;
}

PageResult checkTable(std::string_view table, std::string_view name) {
    PageResult result;
    if (table.size() > largestTableText) {
        result.message = "larger than any table (" + std::to_string(table.size()) + " bytes)";
        result.text = printableText(name) + ": " + result.message + "\n";
        return result;
    }
    const TableReading reading = readTable(table);
    result.text = tableProblemLines(reading, name) + tableVerdictLine(reading, name);
    if (reading.whole()) result.outcome = Outcome::done;
    if (reading.format) result.format = menuEntryOf(*reading.format);
    result.width = reading.width;
    result.height = reading.height;
    result.byteCount = reading.byteCount;
    return result;
}

PageResult decodeTable(std::string_view table) {
    PageResult result;
    if (table.size() > largestTableText) {
        result.message = "not decoded: larger than any table";
        return result;
    }
    const TableReading reading = readTable(table);
    if (!reading.whole()) {
        result.message = "not decoded: the table is not whole";
        return result;
    }
    result.outcome = Outcome::done;
    result.format = menuEntryOf(*reading.format);
    result.width = reading.width;
    result.height = reading.height;
    result.byteCount = reading.byteCount;
    result.programBytes = programMemoryOfByteCount(*reading.format, reading.byteCount);
    result.pixels = displayPixels(reading.words, reading.width, reading.height);
    return result;
}

}  // namespace orvantix::web
