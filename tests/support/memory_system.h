#pragma once
// A System whose files and directories live in memory, for the core's own
// logic: what the lister keeps and reads again, how the reader buffers and
// seeks, when the output file writes and puts its file in place. Its clock,
// its directories' stamps and its failures are the test's to set, and it
// counts the calls the core makes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/directory_reading.h"
#include "platform/core/system.h"
#include "platform/core/text_output_file.h"

namespace orvantix::test {

class MemorySystem final : public System {
public:
    enum class Kind : std::uint8_t { file, directory, fifo, link };

    struct Entry {
        Kind kind = Kind::file;
        std::string content;  // a file's bytes, or where a link leads (an absolute path)
        bool readOnly = false;
        bool unreadable = false;
        std::uint64_t identity = 0;
        // A directory's version, moved by every change to its entries, and
        // the moment of that change.
        std::int64_t version = 0;
        std::int64_t changedAtNs = 0;
    };

    // The calls the core made, for tests of what it does and does not repeat.
    struct Calls {
        int opensForReading = 0;
        int fileLooks = 0;
        int reads = 0;
        int seeks = 0;
        int directoryReadings = 0;
        int linkLookups = 0;
        int readOnlyLookups = 0;
        int replacementWrites = 0;
    };

    // A root directory "/" that is the current one, at time 0.
    MemorySystem();

    // Puts an entry at path (absolute, or relative to the current directory);
    // its directory must exist, and its change moves that directory's stamp.
    void addFile(const std::string& path, std::string content);
    // Writes the file's bytes in place: the same file, changed now, and its
    // directory unchanged.
    void rewriteFile(const std::string& path, std::string content);
    void addDirectory(const std::string& path);
    void addFifo(const std::string& path);
    void addLink(const std::string& path, const std::string& target);
    // Removes what path names (a directory with what it holds).
    void remove(const std::string& path);
    // The entry at path; none when nothing is there.
    Entry* entry(const std::string& path);
    // A file's bytes; none when no file is there.
    std::optional<std::string> fileContent(const std::string& path) const;
    // Where a link leads, changed without any change to its directory.
    void relink(const std::string& path, const std::string& target);

    // The wall clock, in nanoseconds, and the local time the clock gives.
    std::int64_t nowNs = 0;
    LocalTime now;
    // The replacement writes that succeed before the next one fails with
    // failWith; none for no failure.
    std::optional<std::size_t> writesBeforeFailure;
    OutputFailure failWith = OutputFailure::diskFull;
    Calls calls;
    // Called with the reading in progress after each entry a directory's
    // reading gives it, for tests of what is held beside it; none when empty.
    std::function<void(const DirectoryReading&)> afterEachEntry;
    // Every temporary still held, by its name.
    std::vector<std::string> temporaries() const;
    // How many files are open for reading now.
    std::size_t openFiles() const { return open_.size(); }

    OpenedFile openForReading(const std::string& name) override;
    std::size_t readFile(SystemHandle file, std::uint8_t* buffer, std::size_t capacity) override;
    std::uint64_t seekFile(SystemHandle file, std::uint64_t offset) override;
    void closeFile(SystemHandle file) override;
    std::optional<FileLook> lookAtFile(const std::string& name) override;

    OutputFailure beginReplacement(const std::string& name, Replacement& replacement) override;
    OutputFailure writeReplacement(Replacement& replacement, const char* data,
                                   std::size_t size) override;
    OutputFailure finishReplacement(Replacement& replacement) override;
    void abandonReplacement(Replacement& replacement) override;

    OpenedDirectory openCurrentDirectory() override;
    void closeDirectory(OpenedDirectory& directory) override;
    bool readDirectoryEntries(const OpenedDirectory& directory, DirectoryReading& entries) override;
    unsigned flagsBehindLink(const OpenedDirectory& directory, const std::string& name) override;
    bool isReadOnly(const OpenedDirectory& directory, const std::string& name) override;
    std::string_view pathSeparator() const override { return "/"; }
    std::string currentDirectory() override;
    void changeDirectory(const std::string& name) override;
    DirectoryEntering enterDirectory(const std::string& name) override;

    LocalTime localTime() override { return now; }

    // A stream given here stands for a console, as a system with a console of
    // its own sees one: text written to it through writeText is kept in
    // consoleText, and none of its bytes reach the stream.
    void treatAsConsole(std::FILE* stream) { consoles_.push_back(stream); }
    std::string consoleText;
    bool writeText(std::FILE* stream, std::string_view utf8) override;

private:
    std::vector<std::FILE*> consoles_;
    struct OpenFile {
        std::string path;
        std::uint64_t position = 0;
    };
    struct Temporary {
        std::string destination;
        std::string content;
    };

    std::string absolute(const std::string& path) const;
    std::string resolved(const std::string& path) const;
    void put(const std::string& path, Entry entry);
    void touchParentOf(const std::string& path);
    std::vector<std::string> childrenOf(const std::string& directory) const;

    std::map<std::string, Entry> entries_;
    std::map<SystemHandle, OpenFile> open_;
    std::map<SystemHandle, Temporary> temporaries_;
    std::string current_ = "/";
    SystemHandle nextHandle_ = 3;
    std::uint64_t nextIdentity_ = 1;
};

}  // namespace orvantix::test
