#include "platform/win32/win32_system.h"

#include "platform/win32/standard_streams.h"
#include "platform/win32/system_functions.h"

namespace orvantix {

OpenedFile Win32System::openForReading(const std::string& name) { return openFileForReading(name); }

std::size_t Win32System::readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) {
    return orvantix::readFile(file, buffer, capacity);
}

std::uint64_t Win32System::seekFile(SystemHandle file, std::uint64_t offset) {
    return orvantix::seekFile(file, offset);
}

void Win32System::closeFile(SystemHandle file) { orvantix::closeFile(file); }

std::optional<FileLook> Win32System::lookAtFile(const std::string& name) {
    return orvantix::lookAtFile(name);
}

OutputFailure Win32System::beginReplacement(const std::string& name, Replacement& replacement) {
    return orvantix::beginReplacement(name, replacement);
}

OutputFailure Win32System::writeReplacement(Replacement& replacement, const char* data,
                                            std::size_t size) {
    return orvantix::writeReplacement(replacement, data, size);
}

OutputFailure Win32System::finishReplacement(Replacement& replacement) {
    return orvantix::finishReplacement(replacement);
}

void Win32System::abandonReplacement(Replacement& replacement) {
    orvantix::abandonReplacement(replacement);
}

OpenedDirectory Win32System::openCurrentDirectory() {
    return orvantix::openCurrentDirectory(directoryWatches_);
}

void Win32System::closeDirectory(OpenedDirectory& directory) {
    orvantix::closeDirectory(directory);
}

bool Win32System::readDirectoryEntries(const OpenedDirectory& directory,
                                       DirectoryReading& entries) {
    return orvantix::readDirectoryEntries(directory, entries);
}

unsigned Win32System::flagsBehindLink(const OpenedDirectory& directory, const std::string& name) {
    return orvantix::flagsBehindLink(directory, name);
}

bool Win32System::isReadOnly(const OpenedDirectory& directory, const std::string& name) {
    return orvantix::isReadOnly(directory, name);
}

std::string_view Win32System::pathSeparator() const { return orvantix::pathSeparator(); }

// NUL is the device that cmd and PowerShell both discard output into.
std::string_view Win32System::discardingRedirection() const { return "> NUL"; }

// Neither cmd nor PowerShell expands "*" or "?" for a program they start.
bool Win32System::shellExpandsPatterns() const { return false; }

bool Win32System::writeText(std::FILE* stream, std::string_view utf8) {
    return win32::writeTextToStream(stream, utf8);
}

std::string Win32System::currentDirectory() { return orvantix::currentDirectory(); }

void Win32System::changeDirectory(const std::string& name) { orvantix::changeDirectory(name); }

DirectoryEntering Win32System::enterDirectory(const std::string& name) {
    return orvantix::enterDirectory(name);
}

LocalTime Win32System::localTime() { return readLocalTime(); }

}  // namespace orvantix
