#include "platform/posix/posix_system.h"

#include "platform/posix/system_functions.h"

namespace orvantix {

OpenedFile PosixSystem::openForReading(const std::string& name) { return openFileForReading(name); }

std::size_t PosixSystem::readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) {
    return orvantix::readFile(file, buffer, capacity);
}

std::uint64_t PosixSystem::seekFile(SystemHandle file, std::uint64_t offset) {
    return orvantix::seekFile(file, offset);
}

void PosixSystem::closeFile(SystemHandle file) { orvantix::closeFile(file); }

std::optional<FileLook> PosixSystem::lookAtFile(const std::string& name) {
    return orvantix::lookAtFile(name);
}

OutputFailure PosixSystem::beginReplacement(const std::string& name, Replacement& replacement) {
    return orvantix::beginReplacement(name, replacement, temporaryReadings_);
}

OutputFailure PosixSystem::writeReplacement(Replacement& replacement, const char* data,
                                            std::size_t size) {
    return orvantix::writeReplacement(replacement, data, size);
}

OutputFailure PosixSystem::finishReplacement(Replacement& replacement) {
    return orvantix::finishReplacement(replacement);
}

void PosixSystem::abandonReplacement(Replacement& replacement) {
    orvantix::abandonReplacement(replacement);
}

OpenedDirectory PosixSystem::openCurrentDirectory() { return orvantix::openCurrentDirectory(); }

void PosixSystem::closeDirectory(OpenedDirectory& directory) {
    orvantix::closeDirectory(directory);
}

bool PosixSystem::readDirectoryEntries(const OpenedDirectory& directory,
                                       DirectoryReading& entries) {
    return orvantix::readDirectoryEntries(directory, entries);
}

unsigned PosixSystem::flagsBehindLink(const OpenedDirectory& directory, const std::string& name) {
    return orvantix::flagsBehindLink(directory, name);
}

bool PosixSystem::isReadOnly(const OpenedDirectory& directory, const std::string& name) {
    return orvantix::isReadOnly(directory, name);
}

std::string_view PosixSystem::pathSeparator() const { return orvantix::pathSeparator(); }

std::string PosixSystem::currentDirectory() { return orvantix::currentDirectory(); }

void PosixSystem::changeDirectory(const std::string& name) { orvantix::changeDirectory(name); }

DirectoryEntering PosixSystem::enterDirectory(const std::string& name) {
    return orvantix::enterDirectory(name);
}

LocalTime PosixSystem::localTime() { return readLocalTime(); }

}  // namespace orvantix
