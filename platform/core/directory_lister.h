#pragma once
// Directory search with wildcard patterns and attribute filters. Entries
// qualify by the attribute flags the backend gives them: `directory` for a
// directory (or a link to one), `archive` for a regular file (or a link to one),
// `device` for anything else (FIFO, socket, device, dangling link), which
// qualifies for no search, plus `hidden`, `system` and `readOnly` as the system
// has them. Results come "." and ".." first where the system lists them, then
// by name with ASCII letters folded to upper case, ties by bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/directory_reading.h"
#include "platform/core/system.h"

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
// recently is read afresh by every search. The names each search gives are
// kept with the reading too; only what no reading can tell (where a link
// leads, whether a file is read-only where that decides) is looked up at
// every search, so a search of a large unchanged directory costs little more
// than those lookups.
//
// The readings of the few directories read before the current one are kept
// too, each known by its directory's identity: coming back to one (".."
// after a look into a sub-directory) uses it again by the same rule, its
// stamp unchanged and settled when it was read, and reads it afresh
// otherwise.
class DirectoryLister : private ReadingGrowth {
public:
    // Longer than the timestamp step of any common file system (2 s on FAT).
    static constexpr std::int64_t defaultSettledAfterMs = 3000;
    // The readings kept of directories other than the current one: at most
    // this many, at most keptEntries entries among them, and at most keptBytes
    // bytes together with a reading in progress, the oldest going first. A
    // reading gives the kept ones up as it grows, before it takes the memory
    // they would leave no room for, so reading a large directory right after
    // another holds no more than the larger reading alone or keptBytes. That is
    // room for 100,000 names of 60 characters, kept while a small directory
    // is read.
    static constexpr std::size_t keptDirectories = 3;
    static constexpr std::size_t keptEntries = 150'000;
    static constexpr std::size_t keptBytes = 8u << 20;

    // Searches the current directory of system, which outlives the lister.
    // stampTickNs rounds the directory's times down to ticks of that many
    // nanoseconds before they are compared, as a file system with coarse
    // timestamps would give them; 1 takes them as the system gives them.
    explicit DirectoryLister(System& system, std::int64_t settledAfterMs = defaultSettledAfterMs,
                             std::int64_t stampTickNs = 1);
    ~DirectoryLister();
    DirectoryLister(const DirectoryLister&) = delete;
    DirectoryLister& operator=(const DirectoryLister&) = delete;

    struct Snapshot;

    // The names of one search, in its order, as a list. It keeps the reading
    // it lists alive; the next search with the same pattern and mask over the
    // same reading may change it.
    class Matches {
    public:
        Matches() = default;
        std::size_t size() const { return indexes_ == nullptr ? 0 : indexes_->size(); }
        std::string_view name(std::size_t i) const { return reading_->name((*indexes_)[i]); }

    private:
        friend class DirectoryLister;
        Matches(std::shared_ptr<const Snapshot> kept, const DirectoryReading* reading,
                const std::vector<std::uint32_t>* indexes)
            : kept_(std::move(kept)), reading_(reading), indexes_(indexes) {}
        std::shared_ptr<const Snapshot> kept_;
        const DirectoryReading* reading_ = nullptr;
        const std::vector<std::uint32_t>* indexes_ = nullptr;
    };

    // Every name the search of the current directory gives, read afresh
    // unless the reading is proven unchanged.
    Matches search(const std::string& pattern, unsigned mask);
    // The same over the entries the last reading gave, without reading the
    // directory again, so that several searches see one and the same moment of
    // it; as search when the current directory is not the one last read.
    Matches searchLastReading(const std::string& pattern, unsigned mask);

    // The bytes the readings kept of other directories hold.
    std::size_t keptReadingsBytes() const;

    // Whether the last search found the current directory gone: removed, or
    // out of reach, so that it lists nothing, not even the way out.
    bool directoryWasGone() const { return directoryGone_; }

    // Starts a new search of the current directory (closing an open one) and
    // returns its first qualifying name; "" when none does.
    std::string firstEntry(const std::string& pattern, unsigned mask);
    // Starts a new search like firstEntry, but over the last reading, as
    // searchLastReading does.
    std::string firstEntryOfLastReading(const std::string& pattern, unsigned mask);
    // The next qualifying name; "" when none is left or no search is open.
    std::string nextEntry();

private:
    Matches matchesIn(const OpenedDirectory& directory, const std::string& pattern, unsigned mask);
    std::string startSearch(Matches matches);
    void setAsideCurrent();
    void giveUpKeptBeyond(std::size_t bytes);
    void mayGrowTo(std::size_t bytes) override;
    std::shared_ptr<Snapshot> takeKeptReading(const OpenedDirectory& directory);

    System& system_;
    std::int64_t settledAfterMs_;
    std::int64_t stampTickNs_;
    std::shared_ptr<Snapshot> snapshot_;
    std::vector<std::shared_ptr<Snapshot>> earlier_;  // other directories, newest last
    Matches open_;  // the search firstEntry opened
    std::size_t next_ = 0;
    bool searchOpen_ = false;
    bool directoryGone_ = false;
};

// Whether name matches the pattern: "*" matches every name, "*.ext" every name
// ending in ".ext" in any ASCII letter case; "?" stands for one character.
bool matchesPattern(std::string_view name, std::string_view pattern);

}  // namespace orvantix
