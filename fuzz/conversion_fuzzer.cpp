// A whole conversion on arbitrary bytes in each of the three formats. Half of
// the inputs get a header forced valid (with a random pixel-data offset), so
// the pixel reader and the writers see every kind of picture. The data file is
// read back by a decoder of its own here and must give the words that the
// bytes hold, laid out eight entries to a line with the label lines where the
// pixel counts put them.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "bitmap/header_reader.h"
#include "bitmap/pixel_reader.h"
#include "fuzz_support.h"
#include "platform/core/file_numbers.h"
#include "platform/posix/posix_system.h"
#include "writers/data_file_writer.h"

namespace orvantix::fuzz {

namespace {

const std::string sourceFile = "picture.bmp";
constexpr int bitmapNumber = 1;
constexpr std::size_t entriesPerLine = 8;
constexpr unsigned rawLimit = 3064;
constexpr unsigned runLimit = 1016;

std::uint8_t byteAt(std::string_view data, std::uint64_t offset) {
    return offset < data.size() ? static_cast<std::uint8_t>(data[offset]) : 0;
}

std::uint16_t wordAt(std::string_view data, std::uint64_t offset) {
    return static_cast<std::uint16_t>(byteAt(data, offset) | byteAt(data, offset + 1) << 8);
}

void putWord(std::string& data, std::size_t offset, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        data[offset + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Bit 0 of the first byte decides: set, the header is patched into one the
// check accepts, its size folded into 1..176 x 1..132 and its pixel-data offset
// replaced by one of the kinds that matter. Clear, the bytes stay as they are
// (a real bitmap starts with 'B', whose bit 0 is clear).
std::string shapeInput(std::string_view input) {
    std::string data(input);
    if (data.empty() || (static_cast<unsigned char>(data[0]) & 1) == 0) return data;
    if (data.size() < 29) data.resize(29, '\0');
    Choices choices{fnv1a(input)};
    data[0] = 'B';
    data[1] = 'M';
    data[14] = 40;
    data[26] = 1;
    data[28] = 24;
    putWord(data, 18, wordAt(data, 18) % 176 + 1, 2);
    putWord(data, 22, wordAt(data, 22) % 132 + 1, 2);
    std::uint32_t offset = 0;
    switch (choose(choices, 8)) {
        case 0:  // as the bytes were
            offset = static_cast<std::uint32_t>(wordAt(data, 10) | wordAt(data, 12) << 16);
            break;
        case 1:
            offset = static_cast<std::uint32_t>(choose(choices, 55));
            break;
        case 2:
            offset = 54;
            break;
        case 3:
            offset = static_cast<std::uint32_t>(55 + choose(choices, 1100));
            break;
        case 4:
            offset = static_cast<std::uint32_t>(data.size() + choose(choices, 7)) - 3;
            break;
        case 5:
            offset = 0xFFFFFFFFu;
            break;
        case 6:
            offset = static_cast<std::uint32_t>(0x80000000u + choose(choices, 0x80000000u));
            break;
        default:
            offset = static_cast<std::uint32_t>(nextChoice(choices));
            break;
    }
    putWord(data, 10, offset, 4);
    return data;
}

struct Picture {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::vector<PixelWord> words;
    bool ranShort = false;
};

// The words straight from the bytes: rows of width pixels (blue, green, red)
// padded to a multiple of four bytes, starting at 54 or at the header's offset
// when that lies further on; bytes beyond the end of the file are 0.
Picture expectedPicture(std::string_view data) {
    Picture p;
    p.width = wordAt(data, 18);
    p.height = wordAt(data, 22);
    const std::uint64_t offset = wordAt(data, 10) | std::uint64_t{wordAt(data, 12)} << 16;
    const std::uint64_t start = std::max<std::uint64_t>(54, offset);
    const std::uint64_t stride = 3ULL * p.width + p.width % 4;
    for (std::uint64_t row = 0; row < p.height; ++row) {
        for (std::uint64_t column = 0; column < p.width; ++column) {
            const std::uint64_t at = start + row * stride + 3 * column;
            const unsigned blue = byteAt(data, at);
            const unsigned green = byteAt(data, at + 1);
            const unsigned red = byteAt(data, at + 2);
            p.words.push_back(
                static_cast<PixelWord>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3));
            if (at + 2 >= data.size()) p.ranShort = true;
        }
    }
    return p;
}

bool acceptedByBytes(std::string_view data) {
    const std::uint16_t width = wordAt(data, 18);
    const std::uint16_t height = wordAt(data, 22);
    return byteAt(data, 0) == 'B' && byteAt(data, 1) == 'M' && byteAt(data, 14) == 40 &&
           width >= 1 && width <= 176 && height >= 1 && height <= 132 && byteAt(data, 26) == 1 &&
           byteAt(data, 28) == 24;
}

struct Triple {
    PixelWord word = 0;
    unsigned count = 0;                // further pixels after the first
    std::size_t takenWhenWritten = 0;  // pixels taken when the writer wrote it
};

// Runs of equal words, at most 256 pixels each. A run is written while the
// pixel that ends it is taken, the last one after every pixel.
std::vector<Triple> expectedTriples(const std::vector<PixelWord>& words) {
    std::vector<Triple> triples;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!triples.empty() && triples.back().word == words[i] && triples.back().count < 255) {
            ++triples.back().count;
            continue;
        }
        if (!triples.empty()) triples.back().takenWhenWritten = i + 1;
        triples.push_back(Triple{words[i], 0, 0});
    }
    if (!triples.empty()) triples.back().takenWhenWritten = words.size();
    return triples;
}

// For each data line, whether a label line stands in front of it: a new line
// is due before entries 1, 9, 17, ... and gets a label once limit pixels have
// been taken since the last label (the pixel in hand counted before it).
std::vector<bool> expectedLabels(const std::vector<std::size_t>& takenAtEntry, unsigned limit) {
    std::vector<bool> labelled;
    std::size_t lastLabel = 0;
    for (std::size_t entry = 0; entry < takenAtEntry.size(); ++entry) {
        if (entry % entriesPerLine != 0) continue;
        const bool label = takenAtEntry[entry] - lastLabel >= limit;
        if (label) lastLabel = takenAtEntry[entry];
        labelled.push_back(label);
    }
    return labelled;
}

std::string ruleLine() { return "'" + std::string(81, '#'); }

std::vector<std::string> splitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", start);
        require(end != std::string::npos, "the file does not end with CR LF");
        if (text[end] != '\r' || end + 1 >= text.size() || text[end + 1] != '\n')
            fail("a line end other than CR LF after line " + std::to_string(lines.size() + 1));
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

unsigned plainNumber(std::string_view digits, unsigned max) {
    if (digits.empty() || digits.size() > 5)
        fail("a number of " + std::to_string(digits.size()) + " digits: \"" + std::string(digits) +
             "\"");
    require(digits.size() == 1 || digits[0] != '0', "a number with a leading zero");
    unsigned value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') fail("a number with \"" + std::string(1, c) + "\" in it");
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > max) fail("a number above " + std::to_string(max));
    return value;
}

std::vector<std::string_view> splitList(std::string_view list) {
    std::vector<std::string_view> items;
    for (;;) {
        const std::size_t comma = list.find(", ");
        items.push_back(list.substr(0, comma));
        if (comma == std::string_view::npos) return items;
        list.remove_prefix(comma + 2);
    }
}

struct Decoded {
    std::vector<PixelWord> words;
    std::vector<Triple> triples;
    std::vector<std::size_t> entriesPerDataLine;
    std::vector<bool> labelBefore;
};

std::string stampOf(const LocalTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%04d%02d%02d%02d", t.month, t.day, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

void readLabel(const std::string& line, unsigned number, const std::string& stamp) {
    std::string field = stamp + std::to_string(number) + ":";
    field.resize(20, '\0');
    if (line != field + "           'Longdatareadhelper")
        fail("label line " + std::to_string(number) +
             " is not stamp, number, colon, NULs, comment");
}

void readDataLine(std::string_view list, int format, Decoded& out) {
    const std::vector<std::string_view> items = splitList(list);
    const std::size_t perEntry = format == 1 ? 1 : static_cast<std::size_t>(format);
    require(items.size() % perEntry == 0, "a data line with a broken entry");
    out.entriesPerDataLine.push_back(items.size() / perEntry);
    for (std::size_t i = 0; i < items.size(); i += perEntry) {
        if (format == 1) {
            require(items[i].size() >= 2 && items[i].back() == '%', "a word entry without its %");
            out.words.push_back(static_cast<PixelWord>(
                plainNumber(items[i].substr(0, items[i].size() - 1), 65535)));
            continue;
        }
        const auto word = static_cast<PixelWord>(plainNumber(items[i], 255) * 256 +
                                                 plainNumber(items[i + 1], 255));
        if (format == 2) {
            out.words.push_back(word);
            continue;
        }
        const unsigned count = plainNumber(items[i + 2], 255);
        out.triples.push_back(Triple{word, count, 0});
        out.words.insert(out.words.end(), count + 1, word);
    }
}

Decoded decodeDataFile(const std::string& text, int format, const Picture& picture,
                       const std::string& source, const std::string& stamp) {
    const std::vector<std::string> lines = splitCrLf(text);
    static constexpr std::string_view resolution[] = {
        "", "'In 16Bit RAW konvertiertes Bitmap - Aufloesung: ",
        "'Konvertiertes Bitmap - Aufloesung: ", "'In RLE Konvertiertes Bitmap - Aufloesung: "};
    std::vector<std::string> header = {ruleLine(), "bildname:     'originalname: " + source,
                                       std::string(resolution[format]) +
                                           std::to_string(picture.width) + "x" +
                                           std::to_string(picture.height)};
    if (format == 3) header.push_back("'Datenformat: HighByte, LowByte, Run Count");
    header.push_back("");
    header.push_back("data " + std::to_string(picture.width) + ", " +
                     std::to_string(picture.height));
    require(lines.size() >= header.size() + 3, "too few lines for a data file");
    for (std::size_t i = 0; i < header.size(); ++i)
        if (lines[i] != header[i])
            fail("header line " + std::to_string(i + 1) + " reads \"" + lines[i] + "\"");
    require(lines[lines.size() - 2] == "'End of Bitmap", "no end marker before the last line");
    require(lines.back() == ruleLine(), "the last line is not the rule line");
    Decoded out;
    bool labelPending = false;
    for (std::size_t i = header.size(); i + 2 < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.rfind("data ", 0) == 0) {
            out.labelBefore.push_back(labelPending);
            labelPending = false;
            readDataLine(std::string_view(line).substr(5), format, out);
            continue;
        }
        require(!labelPending, "two label lines in a row");
        const auto number = static_cast<unsigned>(
            std::count(out.labelBefore.begin(), out.labelBefore.end(), true) + 1);
        readLabel(line, number, stamp);
        labelPending = true;
    }
    require(!labelPending, "a label line without a data line behind it");
    return out;
}

void checkDataFile(const std::string& text, int format, const Picture& picture,
                   const DataFileResult& result, const std::string& source,
                   const std::string& stamp) {
    const Decoded decoded = decodeDataFile(text, format, picture, source, stamp);
    const std::size_t pixels = picture.words.size();
    require(decoded.words == picture.words, "the table's words differ from the bitmap's");
    require(!decoded.entriesPerDataLine.empty(), "no data line");
    for (std::size_t i = 0; i < decoded.entriesPerDataLine.size(); ++i) {
        const std::size_t entries = decoded.entriesPerDataLine[i];
        const bool last = i + 1 == decoded.entriesPerDataLine.size();
        const bool full = entries == entriesPerLine;
        if (last ? entries < 1 || entries > entriesPerLine : !full)
            fail("data line " + std::to_string(i + 1) + " holds " + std::to_string(entries) +
                 " entries");
    }
    std::vector<std::size_t> takenAtEntry;
    if (format == 3) {
        const std::vector<Triple> triples = expectedTriples(picture.words);
        require(decoded.triples.size() == triples.size(), "the runs are not the longest ones");
        std::size_t covered = 0;
        for (std::size_t i = 0; i < triples.size(); ++i) {
            if (decoded.triples[i].word != triples[i].word ||
                decoded.triples[i].count != triples[i].count)
                fail("triple " + std::to_string(i + 1) + " is not the run of the words");
            covered += decoded.triples[i].count + 1;
            takenAtEntry.push_back(triples[i].takenWhenWritten);
        }
        if (covered != pixels)
            fail("the run counts cover " + std::to_string(covered) + " of " +
                 std::to_string(pixels) + " pixels");
        if (result.bytesWritten != 2 + 3 * triples.size())
            fail("byte count " + std::to_string(result.bytesWritten) + " for " +
                 std::to_string(triples.size()) + " triples");
    } else {
        for (std::size_t i = 1; i <= pixels; ++i) takenAtEntry.push_back(i);
        if (result.bytesWritten != 2 + 2 * pixels)
            fail("byte count " + std::to_string(result.bytesWritten) + " for " +
                 std::to_string(pixels) + " pixels");
    }
    require(decoded.labelBefore == expectedLabels(takenAtEntry, format == 3 ? runLimit : rawLimit),
            "label lines stand elsewhere than the pixel counts put them");
}

LocalTime momentFrom(std::string_view data) {
    Choices choices{fnv1a(data) ^ 0x5A5A5A5AULL};
    LocalTime t;
    t.year = static_cast<int>(1980 + choose(choices, 120));
    t.month = static_cast<int>(1 + choose(choices, 12));
    t.day = static_cast<int>(1 + choose(choices, 28));
    t.hour = static_cast<int>(choose(choices, 24));
    t.minute = static_cast<int>(choose(choices, 60));
    t.second = static_cast<int>(choose(choices, 60));
    return t;
}

// The source goes by its absolute path, so the data file lands beside it and
// its name line holds that path.
void convert(const std::string& data, const std::string& source, int format,
             const Picture& expected) {
    PosixSystem system;
    FileNumbers files(system);
    files.open(source, bitmapNumber);
    ByteReader* reader = files.reader(bitmapNumber);
    require(reader != nullptr, "the bitmap would not open");
    const HeaderCheck check = checkHeader(*reader);
    require(check.accepted(), "a header that passes every test was refused");
    PixelReader pixels;
    pixels.skipToPixels(*reader, check.info);
    const LocalTime moment = momentFrom(data);
    DataFileWriter writer;
    const OutputFormat chosen = *formatOfMenuEntry(format);
    writer.open(system, source, chosen, check.info, [moment] { return moment; });
    std::vector<PixelWord> words;
    for (std::size_t i = 0; i < expected.words.size(); ++i) {
        words.push_back(pixels.readPixel());
        writer.putPixel(words.back());
    }
    const DataFileResult result = writer.close();
    files.close(bitmapNumber);
    require(words == expected.words, "the pixel reader's words differ from the bitmap's bytes");
    if (pixels.ranShort() != expected.ranShort)
        fail(std::string("the reader ") + (pixels.ranShort() ? "reported" : "missed") +
             " pixels past the end of the file");
    require(result.complete(), "the data file did not reach the disk");
    const std::string destination = source + std::string(destinationEnding(chosen));
    const std::string listing = listDirectory(privateDirectory());
    if (listing != sourceFile + " " + sourceFile + std::string(destinationEnding(chosen)))
        fail("the directory holds: " + listing);
    checkDataFile(readWholeFile(destination), format, expected, result, source, stampOf(moment));
    require(::unlink(destination.c_str()) == 0, "cannot remove the data file");
}

}  // namespace

}  // namespace orvantix::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvantix::fuzz::createPrivateDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvantix;
    using namespace orvantix::fuzz;
    const std::string bitmap =
        shapeInput(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::string source = privateDirectory() + "/" + sourceFile;
    writeWholeFile(source, bitmap);
    if (!acceptedByBytes(bitmap)) return 0;
    const Picture expected = expectedPicture(bitmap);
    for (int format = 1; format <= 3; ++format) convert(bitmap, source, format, expected);
    return 0;
}
