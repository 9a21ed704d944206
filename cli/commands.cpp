#include "cli/commands.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "bitmap/pixel_reader.h"
#include "conversion/picture_conversion.h"
#include "pictures/picture_reader.h"
#include "platform/core/backend.h"
#include "platform/core/file_numbers.h"
#include "platform/core/text_output_file.h"
#include "platform/core/text_rules.h"
#include "tables/table_reader.h"
#include "writers/data_file_writer.h"

namespace orvantix {

namespace {

constexpr std::string_view standardStream = "-";
// Far above any picture of 176 x 132 in any format; a larger file is refused
// before it is read into memory.
constexpr std::uintmax_t largestPictureFile = std::uintmax_t{64} << 20;

void message(std::FILE* err, const std::string& name, const std::string& what) {
    std::fprintf(err, "orvantix: %s: %s\n", printableText(name).c_str(), what.c_str());
}

// Why name cannot be read as a file, before anything opens it: a FIFO or a
// device would block or never end, a directory is no picture.
std::optional<std::string> unreadableReason(const std::string& name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(name, error);
    if (status.type() == std::filesystem::file_type::not_found) return "no such file";
    if (error) return error.message();
    if (std::filesystem::is_directory(status)) return "is a directory";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    return std::nullopt;
}

// The whole file, or why it cannot be had; limit bounds what is read into memory.
struct FileBytes {
    std::string bytes;
    std::string failure;
};
FileBytes readWholeFile(const std::string& name, std::uintmax_t limit, std::string_view tooLarge) {
    FileBytes file;
    if (const auto reason = unreadableReason(name)) {
        file.failure = *reason;
        return file;
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(name, error);
    if (!error && size > limit) {
        file.failure = std::string(tooLarge) + " (" + std::to_string(size) + " bytes)";
        return file;
    }
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        file.failure = "cannot be read";
        return file;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) {
        file.failure = "cannot be read";
        return file;
    }
    file.bytes = std::move(bytes).str();
    if (file.bytes.size() > limit)
        file.failure = std::string(tooLarge) + " (" + std::to_string(file.bytes.size()) + " bytes)";
    return file;
}

// As the result screen says it: the reason, then what became of an older table.
std::string notWrittenText(const DataFileResult& result, const std::string& destination) {
    return "not written: " + std::string(failureText(result.failure)) + "; " +
           (result.hadTable ? printableText(destination) + std::string(oldTableNote(result))
                            : std::string(noTableWrittenText));
}

// ---- convert ---------------------------------------------------------------

enum class PictureOutcome { written, refused, failed };

struct ConvertRun {
    const Command& command;
    const LocalTimeSource& clock;
    std::FILE* out;
    std::FILE* err;

    PictureOutcome convertOne(const std::string& picture) {
        const ConvertRequest& request = command.convert;
        ByteReader reader;
        FileBytes file;
        PictureVerdict verdict;
        if (request.anyPicture) {
            file = readWholeFile(picture, largestPictureFile, "larger than any picture it takes");
            if (!file.failure.empty()) {
                message(err, picture, file.failure);
                return PictureOutcome::failed;
            }
            reader.openBytes(file.bytes);
            verdict = checkAnyPicture(reader, file.bytes);
        } else {
            if (const auto reason = unreadableReason(picture)) {
                message(err, picture, *reason);
                return PictureOutcome::failed;
            }
            if (!reader.open(picture)) {
                message(err, picture, "cannot be read");
                return PictureOutcome::failed;
            }
            verdict = checkBitmap(reader);
        }
        if (!verdict.accepted()) {
            std::string text = refusalText(verdict);
            if (command.verbose && !verdict.detail.empty()) text += " (" + verdict.detail + ")";
            message(err, picture, text);
            return PictureOutcome::refused;
        }
        return writeOne(picture, verdict);
    }

    PictureOutcome writeOne(const std::string& picture, PictureVerdict& verdict) {
        const ConvertRequest& request = command.convert;
        const std::string name = tableNameOf(picture, pathSeparator());
        const bool toStream = request.output && *request.output == standardStream;
        const std::string destination =
            request.output ? *request.output
                           : picture + std::string(destinationEnding(request.format));
        std::string text;
        PictureSource source(verdict.picture);
        const TableWriting writing =
            writeTable(source, toStream ? tableInMemory(text) : tableFile(destination),
                       TableRequest{request.format, name, clock});
        if (writing.ranShort) message(err, picture, std::string(ranShortNote));
        if (!writing.result.complete()) {
            message(err, picture, notWrittenText(writing.result, destination));
            return PictureOutcome::failed;
        }
        if (toStream && !writeToStream(out, text)) {
            message(err, picture, "cannot write to standard output");
            return PictureOutcome::failed;
        }
        if (command.verbose)
            message(err, picture,
                    (toStream ? std::string("standard output") : printableText(destination)) +
                        ", " + std::to_string(writing.result.bytesWritten) + " bytes written");
        return PictureOutcome::written;
    }
};

// ---- check and decode --------------------------------------------------------

// Reads a table's file and lists its problems on the stream; nullopt when the
// file cannot be read (said on err).
std::optional<TableReading> readTableFile(const std::string& table, std::FILE* problems,
                                          std::FILE* err) {
    const FileBytes file = readWholeFile(table, largestTableText, "larger than any table");
    if (!file.failure.empty()) {
        message(err, table, file.failure);
        return std::nullopt;
    }
    TableReading reading = readTable(file.bytes);
    std::fputs(tableProblemLines(reading, table).c_str(), problems);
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

int runConvert(const Command& command, const LocalTimeSource& clock, std::FILE* out,
               std::FILE* err) {
    const std::optional<LocalTime> fixed = command.convert.stamp;
    const LocalTimeSource stampClock = fixed ? LocalTimeSource([fixed] { return *fixed; }) : clock;
    ConvertRun run{command, stampClock, out, err};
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
        std::fprintf(err, "orvantix: %zu of %zu pictures written, %zu refused, %zu failed\n",
                     written, command.convert.pictures.size(), refused, failed);
    return written == command.convert.pictures.size() ? 0 : 1;
}

int runCheck(const Command& command, std::FILE* out, std::FILE* err) {
    int status = 0;
    for (const std::string& table : command.tables) {
        const std::optional<TableReading> reading = readTableFile(table, out, err);
        if (!reading || !reading->whole()) status = 1;
        if (!reading || !command.verbose) continue;
        std::fputs(tableVerdictLine(*reading, table).c_str(), out);
    }
    std::fflush(out);
    return status;
}

int runDecode(const Command& command, std::FILE* out, std::FILE* err) {
    int status = 0;
    for (const std::string& table : command.tables) {
        const std::optional<TableReading> reading = readTableFile(table, err, err);
        if (!reading) {
            status = 1;
            continue;
        }
        if (!reading->whole()) {
            message(err, table, "not decoded: the table is not whole");
            status = 1;
            continue;
        }
        const std::string picture = encodeBitmap(reading->width, reading->height, reading->words);
        const std::string destination = command.output ? *command.output : decodedName(table);
        if (destination == standardStream) {
            if (!writeToStream(out, picture)) {
                message(err, table, "cannot write to standard output");
                status = 1;
            }
            continue;
        }
        TextOutputFile file;
        file.create(destination);
        file.print(picture);
        if (!file.close()) {
            // The picture is no table: without an older file the reason alone is said.
            const DataFileResult result = failedCloseResult(file, 0);
            message(err, table,
                    result.hadTable ? notWrittenText(result, destination)
                                    : "not written: " + std::string(failureText(result.failure)));
            status = 1;
            continue;
        }
        if (command.verbose)
            message(err, table,
                    printableText(destination) + ", " + std::to_string(reading->width) + " x " +
                        std::to_string(reading->height));
    }
    return status;
}

}  // namespace orvantix
