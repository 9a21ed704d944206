#pragma once
// The file half of a system backend, handed to the portable code as an object:
// regular files read forward, the replacing output file, directory readings,
// the current directory and local time. app/ makes the one of the system it
// was built for; tests may hand in one that holds its files in memory. The
// console is the other half (SystemConsole).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/clock.h"
#include "platform/core/directory_reading.h"
#include "platform/core/system_handle.h"

namespace orvantix {

struct Replacement;
enum class OutputFailure;

// ---- Regular files, read forward -------------------------------------------

// Why a name did not open for reading.
enum class OpenFailure : std::uint8_t {
    none,
    notFound,     // no file of that name (nor the directories on its way)
    directory,    // a directory
    notRegular,   // a FIFO, a device, a socket: nothing read from it would end or be a file
    unreadable,   // a regular file that the user may not read
    systemError,  // the system could not look at the name; its own text says why
};

// Which file a name led to: equal for two names of one file only (device and
// inode, or volume serial number and file index).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What opening a name for reading found: the file's size and identity, or why
// it did not open.
struct FileFacts {
    OpenFailure failure = OpenFailure::notFound;
    std::string systemText;  // the system's words for systemError
    std::uint64_t size = 0;
    FileIdentity identity;
    explicit operator bool() const { return failure == OpenFailure::none; }
};

// What a command says of a name that did not open: "no such file", "is a
// directory", "not a regular file", "cannot be read" or the system's own
// text; "" when it opened.
std::string openFailureText(const FileFacts& facts);

// An open file and what opening it found; the handle is noHandle unless the
// facts say it opened.
struct OpenedFile {
    SystemHandle handle = noHandle;
    FileFacts facts;
};

// Tells whether a file is still the one that was looked at, unchanged since:
// which file it is, its size and the times that move with its bytes and status.
struct FileStamp {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::int64_t version[2] = {};   // move whenever its bytes or status may have changed
    std::int64_t lastChangeNs = 0;  // wall-clock time of its last change
    bool operator==(const FileStamp&) const = default;
};

// A regular file's stamp, taken without opening it, and the wall-clock time
// at which it was taken.
struct FileLook {
    FileStamp stamp;
    std::int64_t lookedAtNs = 0;
};

// ---- Directories -----------------------------------------------------------

// Tells whether a directory is still the one that was read, and unchanged since.
struct DirectoryStamp {
    std::uint64_t identity[2] = {};  // which directory: equal only for the same one
    std::int64_t version[2] = {};    // moves whenever its entries may have changed
    std::int64_t lastChangeNs = 0;   // wall-clock time of its last change
    // Where the system notifies changes: a count that moves with every
    // notified change, untouched by any timestamp tick; 0 elsewhere.
    std::uint64_t notifiedChanges = 0;
    bool operator==(const DirectoryStamp&) const = default;
};

enum class DirectoryPlace : std::uint8_t {
    root,    // no parent: the system lists neither "." nor ".."
    inside,  // below the root
    gone,    // removed or out of reach: lists nothing
};

// The current directory, opened for one search.
struct OpenedDirectory {
    SystemHandle handle = noHandle;
    DirectoryPlace place = DirectoryPlace::gone;
    DirectoryStamp stamp;
    std::int64_t lookedAtNs = 0;  // wall-clock time at which the stamp was taken
};

// Why a name could not be made the current directory.
enum class EnterFailure : std::uint8_t {
    none,
    notFound,      // no such name
    regularFile,   // a file, not a directory
    notDirectory,  // something else that is no directory
    refused,       // the system would not look at it or go into it; its text says why
};

struct DirectoryEntering {
    EnterFailure failure = EnterFailure::none;
    std::string systemText;  // the system's words for refused
};

class System {
public:
    virtual ~System() = default;

    // ---- Regular files, read forward
    // Opens name (relative to the current directory) in one step and looks at
    // what it opened: only a regular file stays open; a directory, a FIFO or a
    // device is refused without blocking, whatever the name turned into
    // between looking and opening.
    virtual OpenedFile openForReading(const std::string& name) = 0;
    // Up to capacity bytes into buffer; 0 at the end of the file or on an error.
    virtual std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) = 0;
    // Moves the next read to offset without reading what lies before it; the
    // offset reached: offset, or the file's size where offset lies past its end
    // (or the size cannot be had), so that the next read finds the end.
    virtual std::uint64_t seekFile(SystemHandle file, std::uint64_t offset) = 0;
    virtual void closeFile(SystemHandle file) = 0;
    // Looks at the regular file name leads to (relative to the current
    // directory, links followed) without opening it; none when no regular
    // file is there or the system cannot tell without opening it.
    virtual std::optional<FileLook> lookAtFile(const std::string& name) = 0;

    // ---- The replacing output file (a temporary beside the destination)
    // Checks that name may be replaced (or created) and creates the temporary
    // beside it, remembered for removal should the program be ended; none, or
    // why not.
    virtual OutputFailure beginReplacement(const std::string& name, Replacement& replacement) = 0;
    // Writes all of data to the temporary; none, or the failure that stopped it.
    virtual OutputFailure writeReplacement(Replacement& replacement, const char* data,
                                           std::size_t size) = 0;
    // Makes the temporary durable, closes it and puts it in the destination's
    // place. On a failure the temporary is removed and the destination kept; a
    // destination rewritten in place says whether the failure came after it
    // had begun to change (destinationDamaged).
    virtual OutputFailure finishReplacement(Replacement& replacement) = 0;
    // Closes and removes the temporary; the destination stays as it was.
    virtual void abandonReplacement(Replacement& replacement) = 0;

    // ---- Directories
    // Opens the current directory and takes its place and stamp; the place is
    // gone (and the handle may be noHandle) when it cannot be looked at.
    virtual OpenedDirectory openCurrentDirectory() = 0;
    virtual void closeDirectory(OpenedDirectory& directory) = 0;
    // Adds the directory's entries to the reading, "." and ".." where the
    // system lists them, in any order. False when the directory may be
    // entered but not read; what was added still stands.
    virtual bool readDirectoryEntries(const OpenedDirectory& directory,
                                      DirectoryReading& entries) = 0;
    // The flags of what the entry name leads to now: directory, archive or device.
    virtual unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name) = 0;
    // Whether the user may not write the file name.
    virtual bool isReadOnly(const OpenedDirectory& directory, const std::string& name) = 0;

    // The character between the names of a path: "/" on POSIX, a backslash on Windows.
    virtual std::string_view pathSeparator() const = 0;
    // Whether the system's shells expand "*" and "?" in a command's names
    // before the program sees them; where they do not, the program does.
    virtual bool shellExpandsPatterns() const { return true; }
    // The shell's redirection that throws standard output away, for the hint
    // after a device refused as a destination; none where the hint names
    // standard output alone.
    virtual std::string_view discardingRedirection() const { return {}; }
    // The absolute path of the current directory with the system's separator,
    // ending with one only at the root, which is in the system's own form
    // ("/", or a drive letter, a colon and a backslash); "" when the system
    // cannot give it.
    virtual std::string currentDirectory() = 0;
    // Changes into name ("." stays, ".." goes up); a failure changes nothing.
    virtual void changeDirectory(const std::string& name) = 0;
    // Changes into name when it is a directory, and says why not otherwise;
    // a failure changes nothing.
    virtual DirectoryEntering enterDirectory(const std::string& name) = 0;

    // ---- Messages and reports
    // Writes UTF-8 text (a message or a report, never a table's or a
    // bitmap's bytes) to stream, as the stream's reader reads text: bytes to a
    // file or a pipe; a system whose console takes text in a form of its own
    // writes it there in that form. True when all of it went; a failure is
    // also left in the stream's error indicator where the bytes went to it.
    virtual bool writeText(std::FILE* stream, std::string_view utf8);

    // ---- Time
    // The local date and time now; all zero, 1 January, when the system cannot say.
    virtual LocalTime localTime() = 0;
};

}  // namespace orvantix
