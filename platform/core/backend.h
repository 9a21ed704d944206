#pragma once
// What a system backend gives the portable code: regular files read forward,
// the replacing output file, directory readings, the current directory and
// local time. The portable libraries only declare these; exactly one backend
// library (platform/posix/ or platform/win32/) defines them, and the build
// links the one it chose wherever the core is linked. The console is the other
// half of a backend: a ConsoleDevice that app/ makes (see SystemConsole).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/directory_lister.h"
#include "platform/core/system_handle.h"
#include "platform/core/text_output_file.h"

namespace orvantix {

// ---- Regular files, read forward -------------------------------------------
// Opens name (relative to the current directory) when it is a regular file;
// anything else (a directory, a FIFO, a device) is refused without blocking.
SystemHandle openRegularFile(const std::string& name);
// Up to capacity bytes into buffer; 0 at the end of the file or on an error.
std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity);
void closeFile(SystemHandle file);
// Moves the next read to offset without reading what lies before it; the
// offset reached: offset, or the file's size where offset lies past its end
// (or the size cannot be had), so that the next read finds the end.
std::uint64_t seekFile(SystemHandle file, std::uint64_t offset);

// ---- The replacing output file ---------------------------------------------
// The Replacement (text_output_file.h) is a temporary file beside the
// destination that takes its place once complete.
// Checks that name may be replaced (or created) and creates the temporary
// beside it, remembered for removal should the program be ended; none, or why not.
OutputFailure beginReplacement(const std::string& name, Replacement& replacement);
// Writes all of data to the temporary; none, or the failure that stopped it.
OutputFailure writeReplacement(Replacement& replacement, const char* data, std::size_t size);
// Makes the temporary durable, closes it and puts it in the destination's
// place. On a failure the temporary is removed and the destination kept; a
// destination rewritten in place says whether the failure came after it had
// begun to change (destinationDamaged).
OutputFailure finishReplacement(Replacement& replacement);
// Closes and removes the temporary; the destination stays as it was.
void abandonReplacement(Replacement& replacement);

// ---- Directories -----------------------------------------------------------
// The current directory, opened for one search.
struct OpenedDirectory {
    SystemHandle handle = noHandle;
    DirectoryPlace place = DirectoryPlace::gone;
    DirectoryStamp stamp;
    std::int64_t lookedAtNs = 0;  // wall-clock time at which the stamp was taken
};

// Opens the current directory and takes its place and stamp; the place is
// gone (and the handle may be noHandle) when it cannot be looked at.
OpenedDirectory openCurrentDirectory();
void closeDirectory(OpenedDirectory& directory);
// Adds the directory's entries to the reading, "." and ".." where the system
// lists them, in any order. False when the directory may be entered but not
// read; what was added still stands.
bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries);
// The flags of what the entry name leads to now: directory, archive or device.
unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name);
// Whether the user may not write the file name.
bool isReadOnly(const OpenedDirectory& directory, const std::string& name);

// The character between the names of a path: "/" on POSIX, a backslash on Windows.
std::string_view pathSeparator();
// The absolute path of the current directory with the system's separator,
// ending with one only at the root, which is in the system's own form ("/",
// or a drive letter, a colon and a backslash); "" when the system cannot give it.
std::string currentDirectory();
// Changes into name ("." stays, ".." goes up); a failure changes nothing.
void changeDirectory(const std::string& name);

// ---- Time ------------------------------------------------------------------
// The local date and time now; all zero, 1 January, when the system cannot say.
LocalTime readLocalTime();

}  // namespace orvantix
