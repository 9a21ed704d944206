// The system backend of a web page. A page has no file system, no current
// directory and no console: the browser hands it single files as bytes, which
// the core reads and writes in memory (ByteReader::openBytes,
// TextOutputFile::createInMemory). Every request by name therefore finds
// nothing there, and says so the way the other backends report a missing file.

#include <ctime>

#include "platform/core/backend.h"

namespace orvantix {

SystemHandle openRegularFile(const std::string&) { return noHandle; }

std::size_t readFile(SystemHandle, std::uint8_t*, std::size_t) { return 0; }

std::uint64_t seekFile(SystemHandle, std::uint64_t) { return 0; }

void closeFile(SystemHandle) {}

OutputFailure beginReplacement(const std::string&, Replacement& replacement) {
    replacement = Replacement{};
    return OutputFailure::notCreated;
}

OutputFailure writeReplacement(Replacement&, const char*, std::size_t) {
    return OutputFailure::writeFailed;
}

OutputFailure finishReplacement(Replacement& replacement) {
    replacement = Replacement{};
    return OutputFailure::notCreated;
}

void abandonReplacement(Replacement& replacement) { replacement = Replacement{}; }

OpenedDirectory openCurrentDirectory() { return OpenedDirectory{}; }

void closeDirectory(OpenedDirectory& directory) { directory = OpenedDirectory{}; }

bool readDirectoryEntries(const OpenedDirectory&, DirectoryReading&) { return false; }

unsigned flagsBehindLink(const OpenedDirectory&, const std::string&) { return 0; }

bool isReadOnly(const OpenedDirectory&, const std::string&) { return true; }

std::string_view pathSeparator() { return "/"; }

std::string currentDirectory() { return ""; }

void changeDirectory(const std::string&) {}

// The browser's clock in the user's time zone, as the page's runtime gives it;
// all zero, 1 January, should the conversion fail.
LocalTime readLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (localtime_r(&now, &parts) == nullptr) return LocalTime{};
    return localTimeOf(parts);
}

}  // namespace orvantix
