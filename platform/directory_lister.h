#pragma once
// Directory search with wildcard patterns and attribute filters, and the current
// directory. Entries qualify by the attribute flags the platform gives them:
// a directory (or a link to one) has `directory`, plus `hidden` when its name
// starts with "." and is neither "." nor ".."; a regular file (or a link to one)
// has `archive`, plus `hidden` for a leading "." and `readOnly` when the user may
// not write it. Anything else (FIFO, socket, device, dangling link) is a device
// and qualifies for no search. Results come "." and ".." first (in every
// directory but the root), then by name with ASCII letters folded to upper case,
// ties by bytes. A directory that may be entered but not read yields only "."
// and "..", so the way back out is listed.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvantix {

namespace attributes {
constexpr unsigned readOnly = 1;
constexpr unsigned hidden = 2;
constexpr unsigned system = 4;
constexpr unsigned volumeLabel = 8;
constexpr unsigned directory = 16;
constexpr unsigned archive = 32;
constexpr unsigned device = 64;
}  // namespace attributes

// A search reads the directory once and keeps what it read: a later search
// of the same directory uses it again as long as the directory's identity,
// modification and change times are as they were, and the directory had been
// unchanged for settledAfterMs when it was read (a change within the same
// timestamp tick could otherwise go unseen). A directory that changed more
// recently is read afresh by every search.
class DirectoryLister {
public:
    // Longer than the timestamp step of any common file system (2 s on FAT).
    static constexpr std::int64_t defaultSettledAfterMs = 3000;

    explicit DirectoryLister(std::int64_t settledAfterMs = defaultSettledAfterMs)
        : settledAfterMs_(settledAfterMs) {}

    // Starts a new search of the current directory (closing an open one) and
    // returns its first qualifying name; "" when none does.
    std::string firstEntry(const std::string& pattern, unsigned mask);
    // Starts a new search like firstEntry, but over the entries that the last
    // reading of the directory gave, without reading it again, so that several
    // searches see one and the same moment of it. Links and read-only flags
    // are still looked up anew. Works as firstEntry when the current directory
    // is not the one last read.
    std::string firstEntryOfLastReading(const std::string& pattern, unsigned mask);
    // The next qualifying name; "" when none is left or no search is open.
    std::string nextEntry();

    // One entry as the directory was read: its kind is certain, except for a
    // link, which is followed afresh at every search.
    struct Entry {
        std::string name;
        std::uint8_t kind = 0;
    };
    // The entries of one reading, "." and ".." first where they are listed,
    // the rest sorted, and what tells whether the directory is still the same.
    struct Snapshot {
        bool valid = false;
        bool settled = false;  // unchanged for settledAfterMs when it was read
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        bool atRoot = false;
        std::vector<Entry> entries;
    };

private:
    std::string startSearch(int dirFd, const std::string& pattern, unsigned mask);

    std::int64_t settledAfterMs_;
    Snapshot snapshot_;
    std::vector<std::uint32_t> matches_;  // the open search: indexes into the snapshot
    std::size_t next_ = 0;
    bool open_ = false;
};

// The absolute path of the current directory with "/" as separator, ending with
// "/" only at the root; "" when the platform cannot give it.
std::string currentDirectory();
// Changes into name ("." stays, ".." goes up); a failure changes nothing.
void changeDirectory(const std::string& name);

// Whether name matches the pattern: "*" matches every name, "*.ext" every name
// ending in ".ext" in any ASCII letter case; "?" stands for one character.
bool matchesPattern(std::string_view name, std::string_view pattern);

}  // namespace orvantix
