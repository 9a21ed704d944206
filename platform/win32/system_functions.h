#pragma once
// The Windows backend's file, directory and clock functions, each defined in the
// file of its subject (files, output_file, directories, clock); Win32System
// hands them to the portable code as its System.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/directory_lister.h"
#include "platform/core/system.h"
#include "platform/core/system_handle.h"
#include "platform/core/text_output_file.h"
#include "platform/win32/directory_watches.h"

namespace orvantix {

// ---- Regular files, read forward (System::openForReading and the rest)
OpenedFile openFileForReading(const std::string& name);
std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity);
void closeFile(SystemHandle file);
std::uint64_t seekFile(SystemHandle file, std::uint64_t offset);

// ---- The replacing output file
OutputFailure beginReplacement(const std::string& name, Replacement& replacement);
OutputFailure writeReplacement(Replacement& replacement, const char* data, std::size_t size);
OutputFailure finishReplacement(Replacement& replacement);
void abandonReplacement(Replacement& replacement);

// ---- Directories
OpenedDirectory openCurrentDirectory(DirectoryWatches& watches);
void closeDirectory(OpenedDirectory& directory);
bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries);
unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name);
bool isReadOnly(const OpenedDirectory& directory, const std::string& name);
std::optional<FileLook> lookAtFile(const std::string& name);
std::string_view pathSeparator();
std::string currentDirectory();
void changeDirectory(const std::string& name);
DirectoryEntering enterDirectory(const std::string& name);

// ---- Time
LocalTime readLocalTime();

}  // namespace orvantix
