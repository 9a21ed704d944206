#include "cli/commands.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/pixel_reader.h"
#include "conversion/picture_conversion.h"
#include "pictures/declared_size.h"
#include "pictures/fit.h"
#include "pictures/picture_reader.h"
#include "platform/core/file_numbers.h"
#include "platform/core/system.h"
#include "platform/core/text_output_file.h"
#include "platform/core/text_rules.h"
#include "tables/table_reader.h"
#include "writers/data_file_writer.h"
#include "writers/program_memory.h"

namespace orvantix {

namespace {

constexpr std::string_view standardStream = "-";
// "-" names standard output after -o only; as an operand it is no file.
constexpr std::string_view pictureFromStandardInput =
    "pictures are not read from standard input; name the picture's file";
constexpr std::string_view tableFromStandardInput =
    "tables are not read from standard input; name the table's file";
// Above any picture the decoder takes (two megapixels to be fitted) in any
// sensible encoding, and small enough that the file and the decoder's budget
// for the largest picture stay within 64 MiB; a larger file is refused before
// it is read into memory.
constexpr std::uint64_t largestPictureFile = std::uint64_t{12} << 20;

void message(System& system, std::FILE* err, const std::string& name, const std::string& what) {
    system.writeText(err, "orvantix: " + printableText(name) + ": " + what + "\n");
}

// The whole file, or why it cannot be had; limit bounds what is read into
// memory. The file is opened in one step that refuses a directory, a FIFO or
// a device, so nothing here can block on what the name turned into.
struct FileBytes {
    std::string bytes;
    std::string failure;
};
FileBytes readWholeFile(System& system, const std::string& name, std::uint64_t limit,
                        std::string_view tooLarge) {
    FileBytes file;
    const OpenedFile opened = system.openForReading(name);
    if (!opened.facts) {
        file.failure = openFailureText(opened.facts);
        return file;
    }
    if (opened.facts.size <= limit) {
        constexpr std::size_t chunk = 64 * 1024;
        std::size_t got = 0;
        do {
            const std::size_t before = file.bytes.size();
            file.bytes.resize(before + chunk);
            got = system.readFile(
                opened.handle, reinterpret_cast<std::uint8_t*>(file.bytes.data() + before), chunk);
            file.bytes.resize(before + got);
        } while (got > 0 && file.bytes.size() <= limit);
    }
    system.closeFile(opened.handle);
    const std::uint64_t size = std::max<std::uint64_t>(opened.facts.size, file.bytes.size());
    if (size > limit) {
        file.failure = std::string(tooLarge) + " (" + std::to_string(size) + " bytes)";
        file.bytes.clear();
    }
    return file;
}

// A device, such as /dev/null, is never replaced; standard output is what
// the user may have meant, or the system's way of discarding it where the
// system names one.
std::string deviceHint(const DataFileResult& result, const System& system) {
    if (result.failure != OutputFailure::device) return "";
    const std::string_view discard = system.discardingRedirection();
    return " (to write to standard output: -o -" +
           (discard.empty() ? std::string() : "; to discard it: -o - " + std::string(discard)) +
           ")";
}

// The reason as the result screen says it, except for a folder the user named
// with -o: that one may never have existed, so it "does not exist", where the
// folder of a picture or table just read "no longer exists".
std::string reasonText(const DataFileResult& result, bool namedByUser) {
    if (namedByUser && result.failure == OutputFailure::directoryMissing)
        return "the directory does not exist";
    return std::string(failureText(result.failure));
}

// As the result screen says it: the reason, then what became of an older table.
std::string notWrittenText(const DataFileResult& result, const std::string& destination,
                           bool namedByUser, const System& system) {
    return "not written: " + reasonText(result, namedByUser) + "; " +
           (result.hadTable ? printableText(destination) + std::string(oldTableNote(result))
                            : std::string(noTableWrittenText)) +
           deviceHint(result, system);
}

// The same for decode's picture, which no table stands for: without an older
// file the picture's name is said with the reason, so the message names both.
std::string pictureNotWrittenText(const DataFileResult& result, const std::string& destination,
                                  bool namedByUser, const System& system) {
    if (result.hadTable) return notWrittenText(result, destination, namedByUser, system);
    return "not written: " + reasonText(result, namedByUser) + "; " +
           printableText(destination) + " was not made" + deviceHint(result, system);
}

// ---- a command's own inputs ---------------------------------------------------

// The files a command reads, by identity, so that whichever name leads to
// one of them (the same, ./name, a link, a hard link) is known for it. They
// are looked at once, when the first destination is found taken: until then
// every file written was new, so none of them has changed. An input that does
// not open has no identity here, and the command refuses it anyway.
class Inputs {
public:
    Inputs(System& system, const std::vector<std::string>& names)
        : system_(system), names_(names) {}

    bool holds(const FileIdentity& identity) {
        if (!identities_) identities_ = identitiesOf();
        return std::find(identities_->begin(), identities_->end(), identity) != identities_->end();
    }

private:
    std::vector<FileIdentity> identitiesOf() {
        std::vector<FileIdentity> identities;
        for (const std::string& name : names_) {
            if (name == standardStream) continue;
            const OpenedFile opened = system_.openForReading(name);
            if (!opened.facts) continue;
            system_.closeFile(opened.handle);
            identities.push_back(opened.facts.identity);
        }
        return identities;
    }

    System& system_;
    const std::vector<std::string>& names_;
    std::optional<std::vector<FileIdentity>> identities_;
};

// What stands at a destination now: none, an input, or some other file.
enum class Destination { free, input, taken };

Destination destinationOf(System& system, const std::string& name, Inputs& inputs) {
    const OpenedFile opened = system.openForReading(name);
    if (!opened.facts)
        return opened.facts.failure == OpenFailure::notFound ? Destination::free
                                                             : Destination::taken;
    system.closeFile(opened.handle);
    return inputs.holds(opened.facts.identity) ? Destination::input : Destination::taken;
}

// ---- convert ---------------------------------------------------------------

enum class PictureOutcome { written, refused, failed };

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// The picture's first bytes, as many as a bitmap's header and any signature
// take; "" when it cannot be read.
std::string firstBytesOf(System& system, const std::string& name) {
    constexpr std::size_t headerBytes = 64;
    ByteReader reader;
    if (!reader.open(system, name)) return "";
    std::string bytes;
    for (std::size_t i = 0; i < headerBytes; ++i) {
        std::uint8_t byte = 0;
        reader.readByte(byte);
        if (reader.atEnd()) break;
        bytes += static_cast<char>(byte);
    }
    return bytes;
}

// What the command line adds to the size refusal: the size the picture
// declares and the options that would take it, or why none would.
std::string sizeRefusalNote(const DeclaredPicture& declared, const ConvertRequest& request) {
    std::string note = sizeText(declared.width, declared.height);
    if (declared.width < 1 || declared.height < 1) return note;
    if (withinLimits(displayLimits, declared.width, declared.height)) {
        // Refused though it fits: a bitmap stored top row first.
        return declared.kind == PictureKind::bitmap && !request.anyPicture
                   ? note + ", stored top row first; --any-picture reads it"
                   : note;
    }
    if (!withinLimits(fittingLimits, declared.width, declared.height))
        return note + "; larger than --fit takes (16384 on a side, 2 megapixels in all)";
    const bool plainBitmap = declared.kind == PictureKind::bitmap && declared.bitCount == 24 &&
                             declared.compression == 0;
    std::string options;
    if (!plainBitmap && !request.anyPicture) options += "--any-picture ";
    if (!request.fit) options += "--fit ";
    if (options.empty()) return note;
    const PictureBox fitted =
        fittedSize(static_cast<std::uint32_t>(declared.width),
                   static_cast<std::uint32_t>(declared.height), request.fit.value_or(displayBox));
    return note + "; " + options + "scales it down to " + sizeText(fitted.width, fitted.height);
}

// The name of a kind --any-picture reads that the bitmap check never does.
std::optional<std::string_view> otherKindName(std::string_view bytes) {
    const std::optional<PictureKind> kind = pictureKindOf(bytes);
    if (kind == PictureKind::png) return "PNG";
    if (kind == PictureKind::jpeg) return "JPEG";
    if (kind == PictureKind::gif) return "GIF";
    return std::nullopt;
}

struct ConvertRun {
    const Command& command;
    System& system;
    const LocalTimeSource& clock;
    std::FILE* out;
    std::FILE* err;
    Inputs inputs;

    PictureOutcome convertOne(const std::string& picture) {
        const ConvertRequest& request = command.convert;
        if (picture == standardStream) {
            message(system, err, picture, std::string(pictureFromStandardInput));
            return PictureOutcome::failed;
        }
        ByteReader reader;
        FileBytes file;
        PictureVerdict verdict;
        const PictureStages stages{request.fit, request.dither};
        if (request.anyPicture || stages.any()) {
            file = readWholeFile(system, picture, largestPictureFile,
                                 "larger than any picture it takes");
            if (!file.failure.empty()) {
                message(system, err, picture, file.failure);
                return PictureOutcome::failed;
            }
            reader.openBytes(file.bytes);
            verdict = checkPicture(reader, file.bytes, request.anyPicture, stages);
        } else {
            if (const FileFacts facts = reader.open(system, picture); !facts) {
                message(system, err, picture, openFailureText(facts));
                return PictureOutcome::failed;
            }
            verdict = checkBitmap(reader);
        }
        if (!verdict.accepted()) {
            reportRefusal(picture, verdict, file.bytes);
            return PictureOutcome::refused;
        }
        return writeOne(picture, verdict, file.bytes);
    }

    // The refusal's text as the screens show it; for the size refusal the
    // picture's size and how to fit it, and for a kind only --any-picture
    // reads a second line naming the option. bytes are the picture's when
    // they were read whole, "" when it was read as a stream.
    void reportRefusal(const std::string& picture, const PictureVerdict& verdict,
                       const std::string& bytes) {
        const ConvertRequest& request = command.convert;
        const std::string head = bytes.empty() ? firstBytesOf(system, picture) : std::string();
        const std::string_view start = bytes.empty() ? std::string_view(head) : bytes;
        std::string text = refusalText(verdict);
        std::string notes;
        if (verdict.refusal == Refusal::size) {
            if (const std::optional<DeclaredPicture> declared = declaredPicture(start))
                notes = sizeRefusalNote(*declared, request);
        }
        if (command.verbose && !verdict.detail.empty())
            notes += (notes.empty() ? "" : "; ") + verdict.detail;
        if (!notes.empty()) text += " (" + notes + ")";
        message(system, err, picture, text);
        const std::optional<std::string_view> kind = otherKindName(start);
        if (verdict.refusal == Refusal::format && !request.anyPicture && kind)
            message(system, err, picture,
                    "a " + std::string(*kind) + " picture, which --any-picture reads");
    }

    // "640 x 480 pixels, fitted to 176 x 132, dithered": the table's size,
    // and the picture's where the stages changed it.
    std::string pictureSizeNote(const PictureVerdict& verdict, const std::string& bytes) const {
        const ConvertRequest& request = command.convert;
        const BitmapInfo& info = verdict.picture.info;
        const std::string table = sizeText(info.width, info.height);
        std::string note = table + " pixels";
        if (request.fit && !bytes.empty())
            if (const std::optional<DeclaredPicture> declared = declaredPicture(bytes))
                if (sizeText(declared->width, declared->height) != table)
                    note = sizeText(declared->width, declared->height) + " pixels, fitted to " +
                           table;
        if (request.dither && verdict.picture.bitmap == nullptr) note += ", dithered";
        return note;
    }

    PictureOutcome writeOne(const std::string& picture, PictureVerdict& verdict,
                            const std::string& bytes) {
        const ConvertRequest& request = command.convert;
        const std::string name = tableNameOf(picture, system.pathSeparator());
        const bool toStream = request.output && *request.output == standardStream;
        const std::string destination =
            request.output ? *request.output
                           : picture + std::string(destinationEnding(request.format));
        if (!toStream && destinationOf(system, destination, inputs) == Destination::input) {
            message(system, err, picture,
                    "not written: " + printableText(destination) +
                        " is one of the pictures to convert");
            return PictureOutcome::failed;
        }
        std::string text;
        PictureSource source(verdict.picture);
        const TableWriting writing =
            writeTable(source, toStream ? tableInMemory(text) : tableFile(system, destination),
                       TableRequest{request.format, name, clock, request.labelName});
        if (writing.ranShort) message(system, err, picture, std::string(ranShortNote));
        if (!writing.result.complete()) {
            message(
                system, err, picture,
                notWrittenText(writing.result, destination, request.output.has_value(), system));
            return PictureOutcome::failed;
        }
        if (toStream && !writeToStream(out, text)) {
            message(system, err, picture, "cannot write to standard output");
            return PictureOutcome::failed;
        }
        if (command.verbose)
            message(system, err, picture,
                    (toStream ? std::string("standard output") : printableText(destination)) +
                        ", " + std::to_string(writing.result.bytesWritten) + " bytes written, " +
                        std::to_string(programMemoryOfByteCount(request.format,
                                                                writing.result.bytesWritten)) +
                        " bytes of program memory, " + pictureSizeNote(verdict, bytes));
        return PictureOutcome::written;
    }
};

// ---- check and decode --------------------------------------------------------

// Reads a table's file and lists its problems on the stream; nullopt when the
// file cannot be read (said on err).
std::optional<TableReading> readTableFile(System& system, const std::string& table,
                                          std::FILE* problems, std::FILE* err) {
    if (table == standardStream) {
        message(system, err, table, std::string(tableFromStandardInput));
        return std::nullopt;
    }
    const FileBytes file = readWholeFile(system, table, largestTableText, "larger than any table");
    if (!file.failure.empty()) {
        message(system, err, table, file.failure);
        return std::nullopt;
    }
    TableReading reading = readTable(file.bytes);
    system.writeText(problems, tableProblemLines(reading, table));
    return reading;
}

// The picture's name beside the table: its ".txt" ending becomes ".bmp", so
// logo.bmp_16.txt gives logo.bmp_16.bmp and never the picture's own name.
std::string decodedName(const std::string& table) {
    constexpr std::string_view text = ".txt";
    if (table.size() > text.size() && table.ends_with(text))
        return table.substr(0, table.size() - text.size()) + ".bmp";
    return table + ".bmp";
}

}  // namespace

bool writeToStream(std::FILE* out, std::string_view bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fflush(out) == 0 && written;
}

int runConvert(const Command& command, System& system, const LocalTimeSource& clock, std::FILE* out,
               std::FILE* err) {
    const std::optional<LocalTime> fixed = command.convert.stamp;
    const LocalTimeSource stampClock = fixed ? LocalTimeSource([fixed] { return *fixed; }) : clock;
    ConvertRun run{command, system, stampClock, out, err, Inputs(system, command.convert.pictures)};
    std::size_t written = 0, refused = 0, failed = 0;
    for (const std::string& picture : command.convert.pictures) {
        switch (run.convertOne(picture)) {
            case PictureOutcome::written:
                ++written;
                break;
            case PictureOutcome::refused:
                ++refused;
                break;
            case PictureOutcome::failed:
                ++failed;
                break;
        }
    }
    if (command.verbose)
        system.writeText(err, "orvantix: " + std::to_string(written) + " of " +
                                  std::to_string(command.convert.pictures.size()) +
                                  " pictures written, " + std::to_string(refused) + " refused, " +
                                  std::to_string(failed) + " failed\n");
    return written == command.convert.pictures.size() ? 0 : 1;
}

// Each table's report is written out before the next table is read, so a
// report that cannot be written (a full disk, a closed pipe) is said of its
// table and fails the command.
int runCheck(const Command& command, System& system, std::FILE* out, std::FILE* err) {
    int status = 0;
    for (const std::string& table : command.tables) {
        const std::optional<TableReading> reading = readTableFile(system, table, out, err);
        if (!reading || !reading->whole()) status = 1;
        if (reading && command.verbose) system.writeText(out, tableVerdictLine(*reading, table));
        const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
        std::clearerr(out);
        if (!written) {
            message(system, err, table, "cannot write to standard output");
            status = 1;
        }
    }
    return status;
}

// A picture is never written onto a table given, and without -o never
// replaces any file: only a name the user gives may name one to replace.
int runDecode(const Command& command, System& system, std::FILE* out, std::FILE* err) {
    Inputs inputs(system, command.tables);
    int status = 0;
    for (const std::string& table : command.tables) {
        const std::optional<TableReading> reading = readTableFile(system, table, err, err);
        if (!reading) {
            status = 1;
            continue;
        }
        if (!reading->whole()) {
            message(system, err, table, "not decoded: the table is not whole");
            status = 1;
            continue;
        }
        const std::string picture = encodeBitmap(reading->width, reading->height, reading->words);
        const std::string destination = command.output ? *command.output : decodedName(table);
        if (destination == standardStream) {
            if (!writeToStream(out, picture)) {
                message(system, err, table, "cannot write to standard output");
                status = 1;
            }
            continue;
        }
        const Destination standing = destinationOf(system, destination, inputs);
        if (standing == Destination::input) {
            message(
                system, err, table,
                "not written: " + printableText(destination) + " is one of the tables to decode");
            status = 1;
            continue;
        }
        if (standing == Destination::taken && !command.output) {
            message(system, err, table,
                    printableText(destination) + " exists; name it with -o to replace it");
            status = 1;
            continue;
        }
        TextOutputFile file;
        file.create(system, destination);
        file.print(picture);
        if (!file.close()) {
            message(system, err, table,
                    pictureNotWrittenText(failedCloseResult(file, 0), destination,
                                          command.output.has_value(), system));
            status = 1;
            continue;
        }
        if (command.verbose)
            message(system, err, table,
                    printableText(destination) + ", " + std::to_string(reading->width) + " x " +
                        std::to_string(reading->height));
    }
    return status;
}

}  // namespace orvantix
