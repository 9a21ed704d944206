#include "platform/core/directory_lister.h"

#include <algorithm>
#include <memory>

#include "platform/core/text_rules.h"

namespace orvantix {

namespace {

bool sameAsciiLetterBlind(char a, char b) {
    return upperAscii(static_cast<unsigned char>(a)) == upperAscii(static_cast<unsigned char>(b));
}

// ASCII without the wildcards "*" and "?".
bool isPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '*' && c != '?';
    });
}

bool endsWithLetterBlind(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), sameAsciiLetterBlind);
}

// Flags allowed by a search: those of the mask, plus archive when it lacks directory.
unsigned allowedFlags(unsigned mask) {
    return (mask & attributes::directory) != 0 ? mask : (mask | attributes::archive);
}

bool qualifies(unsigned flags, unsigned allowed) { return (flags & ~allowed) == 0; }

// Whether the read-only lookup decides if an entry of these flags qualifies.
bool readOnlyDecides(unsigned flags, std::uint8_t lookups, unsigned allowed) {
    return (lookups & entryLookups::readOnly) != 0 && (flags & attributes::archive) != 0 &&
           (allowed & attributes::readOnly) == 0 && qualifies(flags, allowed);
}

// Whether the entry's qualifying for the search needs a look at the system at
// each search: a link, or a file whose read-only flag would decide.
bool needsLookup(unsigned flags, std::uint8_t lookups, unsigned allowed) {
    return (lookups & entryLookups::followLink) != 0 || readOnlyDecides(flags, lookups, allowed);
}

// The flags of one entry as they are now. Links are followed and read-only is
// looked up here, at the search, since neither shows in the directory's stamp;
// read-only only where it decides whether the entry qualifies.
unsigned flagsNow(System& system, const OpenedDirectory& dir, const std::string& name,
                  unsigned flags, std::uint8_t lookups, unsigned allowed) {
    if ((lookups & entryLookups::followLink) != 0) flags |= system.flagsBehindLink(dir, name);
    if (readOnlyDecides(flags, lookups, allowed) && system.isReadOnly(dir, name))
        flags |= attributes::readOnly;
    return flags;
}

// One search kept with a reading: the entries that qualify by the reading
// alone, those that match the pattern but qualify only by a lookup, what the
// lookups gave last time, and the names the search gives, in order.
struct KeptSearch {
    std::string pattern;
    unsigned mask = 0;
    std::vector<std::uint32_t> certain;
    std::vector<std::uint32_t> lookedUp;
    std::vector<bool> lastLookup;
    bool searchedBefore = false;
    std::vector<std::uint32_t> matches;
};

}  // namespace

// The entries of one reading, "." and ".." first where they are listed, the
// rest sorted; what tells whether the directory is still the same; and the
// searches made over it.
struct DirectoryLister::Snapshot {
    bool valid = false;
    bool settled = false;  // unchanged for settledAfterMs when it was read
    DirectoryStamp stamp;
    bool atRoot = false;
    DirectoryReading entries;
    std::vector<std::unique_ptr<KeptSearch>> searches;
};

namespace {

using Snapshot = DirectoryLister::Snapshot;

// Whether snapshot holds what the directory open as dir would give now: the
// same directory, at the same place, with the stamp it had when it was read,
// and read when that stamp was old enough that no later change can share it.
bool stillHolds(const Snapshot& snapshot, const OpenedDirectory& dir) {
    return snapshot.valid && snapshot.settled && snapshot.stamp == dir.stamp &&
           snapshot.atRoot == (dir.place == DirectoryPlace::root);
}

// Reads every entry of dir, sorted, with the stamp taken before the reading,
// so any change from then on gives the directory a stamp of its own. A
// directory that may be entered but not read keeps what the backend gave for
// it ("." and ".." where listed, so the way out is still there); it is never
// settled, so every search tries again.
std::shared_ptr<Snapshot> readSnapshot(System& system, const OpenedDirectory& dir,
                                       std::int64_t settledAfterMs, ReadingGrowth& growth) {
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->stamp = dir.stamp;
    snapshot->atRoot = dir.place == DirectoryPlace::root;
    snapshot->valid = true;
    snapshot->entries.tellGrowthTo(&growth);
    const bool readable = system.readDirectoryEntries(dir, snapshot->entries);
    snapshot->entries.tellGrowthTo(nullptr);
    snapshot->settled =
        readable && dir.stamp.lastChangeNs + settledAfterMs * 1'000'000 <= dir.lookedAtNs;
    snapshot->entries.finish();
    return snapshot;
}

// Sorts the entries that match the pattern into those that qualify by the
// reading alone and those that need a lookup at each search.
std::unique_ptr<KeptSearch> keepSearch(const DirectoryReading& entries, const std::string& pattern,
                                       unsigned mask) {
    auto kept = std::make_unique<KeptSearch>();
    kept->pattern = pattern;
    kept->mask = mask;
    const unsigned allowed = allowedFlags(mask);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!matchesPattern(entries.name(i), pattern)) continue;
        const unsigned flags = entries.flags(i);
        if (needsLookup(flags, entries.lookups(i), allowed))
            kept->lookedUp.push_back(static_cast<std::uint32_t>(i));
        else if (qualifies(flags, allowed))
            kept->certain.push_back(static_cast<std::uint32_t>(i));
    }
    kept->lastLookup.assign(kept->lookedUp.size(), false);
    return kept;
}

// Looks up the entries that need it, and forms the names again only when a
// lookup came out otherwise than last time.
void refreshMatches(System& system, KeptSearch& kept, const DirectoryReading& entries,
                    const OpenedDirectory& dir) {
    const unsigned allowed = allowedFlags(kept.mask);
    bool changed = !kept.searchedBefore;
    for (std::size_t i = 0; i < kept.lookedUp.size(); ++i) {
        const std::uint32_t index = kept.lookedUp[i];
        const unsigned flags = flagsNow(system, dir, std::string(entries.name(index)),
                                        entries.flags(index), entries.lookups(index), allowed);
        const bool now = qualifies(flags, allowed);
        if (now != kept.lastLookup[i]) {
            kept.lastLookup[i] = now;
            changed = true;
        }
    }
    kept.searchedBefore = true;
    if (!changed) return;
    kept.matches.clear();
    kept.matches.reserve(kept.certain.size() + kept.lookedUp.size());
    auto certain = kept.certain.begin();
    for (std::size_t i = 0; i < kept.lookedUp.size(); ++i) {
        if (!kept.lastLookup[i]) continue;
        while (certain != kept.certain.end() && *certain < kept.lookedUp[i])
            kept.matches.push_back(*certain++);
        kept.matches.push_back(kept.lookedUp[i]);
    }
    kept.matches.insert(kept.matches.end(), certain, kept.certain.end());
}

template <typename T>
std::size_t bytesOf(const std::vector<T>& items) {
    return items.capacity() * sizeof(T);
}

// What a reading holds, with the searches made over it.
std::size_t bytesOf(const Snapshot& snapshot) {
    std::size_t bytes =
        sizeof(Snapshot) + snapshot.entries.heldBytes() + bytesOf(snapshot.searches);
    for (const auto& search : snapshot.searches)
        bytes += sizeof(KeptSearch) + search->pattern.capacity() + bytesOf(search->certain) +
                 bytesOf(search->lookedUp) + search->lastLookup.capacity() / 8 +
                 bytesOf(search->matches);
    return bytes;
}

bool sameDirectory(const Snapshot* snapshot, const OpenedDirectory& dir) {
    return snapshot != nullptr && snapshot->valid && dir.place != DirectoryPlace::gone &&
           snapshot->stamp.identity[0] == dir.stamp.identity[0] &&
           snapshot->stamp.identity[1] == dir.stamp.identity[1];
}

// Rounds a stamp's times down to whole ticks of tickNs, as a file system
// with coarse timestamps keeps them.
void coarsen(DirectoryStamp& stamp, std::int64_t tickNs) {
    if (tickNs <= 1) return;
    const auto down = [tickNs](std::int64_t ns) { return ns - ((ns % tickNs) + tickNs) % tickNs; };
    stamp.version[0] = down(stamp.version[0]);
    stamp.version[1] = down(stamp.version[1]);
    stamp.lastChangeNs = down(stamp.lastChangeNs);
}

// The current directory, open for as long as one search needs it.
struct CurrentDirectory {
    System& system;
    OpenedDirectory dir = system.openCurrentDirectory();
    CurrentDirectory(System& of, std::int64_t stampTickNs) : system(of) {
        coarsen(dir.stamp, stampTickNs);
    }
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
    ~CurrentDirectory() { system.closeDirectory(dir); }
};

}  // namespace

DirectoryLister::DirectoryLister(System& system, std::int64_t settledAfterMs,
                                 std::int64_t stampTickNs)
    : system_(system), settledAfterMs_(settledAfterMs), stampTickNs_(stampTickNs) {}

DirectoryLister::~DirectoryLister() = default;

// Every search looks at the directory as it is now: its stamp is taken afresh
// from the open directory itself (so a directory replaced by another of the
// same name never passes for the old one), and only a snapshot that the stamp
// proves unchanged is used again. A reading of another directory is set aside
// for a return to it; a reading of this one that no longer holds goes before
// the directory is read again, so the two never take memory at once.
DirectoryLister::Matches DirectoryLister::search(const std::string& pattern, unsigned mask) {
    const CurrentDirectory current(system_, stampTickNs_);
    directoryGone_ = current.dir.place == DirectoryPlace::gone;
    if (directoryGone_) {
        snapshot_ = std::make_shared<Snapshot>();
    } else if (!snapshot_ || !stillHolds(*snapshot_, current.dir)) {
        std::shared_ptr<Snapshot> kept;
        if (!sameDirectory(snapshot_.get(), current.dir)) {
            kept = takeKeptReading(current.dir);
            setAsideCurrent();
        }
        snapshot_.reset();
        if (kept && stillHolds(*kept, current.dir)) snapshot_ = std::move(kept);
        kept.reset();
        if (!snapshot_) snapshot_ = readSnapshot(system_, current.dir, settledAfterMs_, *this);
    }
    return matchesIn(current.dir, pattern, mask);
}

// Only a settled reading can ever be used again, so only such a one is kept;
// the oldest go once there are too many, or too many entries or bytes among
// them.
void DirectoryLister::setAsideCurrent() {
    std::shared_ptr<Snapshot> current = std::move(snapshot_);
    if (!current || !current->valid || !current->settled) return;
    earlier_.push_back(std::move(current));
    std::size_t entries = 0;
    for (const auto& kept : earlier_) entries += kept->entries.size();
    while (!earlier_.empty() && (earlier_.size() > keptDirectories || entries > keptEntries)) {
        entries -= earlier_.front()->entries.size();
        earlier_.erase(earlier_.begin());
    }
    giveUpKeptBeyond(keptBytes);
}

std::size_t DirectoryLister::keptReadingsBytes() const {
    std::size_t bytes = 0;
    for (const auto& kept : earlier_) bytes += bytesOf(*kept);
    return bytes;
}

// The oldest kept readings go until those left hold at most bytes.
void DirectoryLister::giveUpKeptBeyond(std::size_t bytes) {
    while (!earlier_.empty() && keptReadingsBytes() > bytes) earlier_.erase(earlier_.begin());
}

// A reading in progress takes its room from the kept ones first: what it may
// grow to and what they hold stay within keptBytes while any is kept.
void DirectoryLister::mayGrowTo(std::size_t bytes) {
    giveUpKeptBeyond(bytes < keptBytes ? keptBytes - bytes : 0);
}

// The kept reading of the directory open as directory, by its identity and
// place, taken out of those kept; none when there is none.
std::shared_ptr<DirectoryLister::Snapshot> DirectoryLister::takeKeptReading(
    const OpenedDirectory& directory) {
    const auto found = std::find_if(earlier_.begin(), earlier_.end(), [&](const auto& kept) {
        return sameDirectory(kept.get(), directory) &&
               kept->atRoot == (directory.place == DirectoryPlace::root);
    });
    if (found == earlier_.end()) return nullptr;
    std::shared_ptr<Snapshot> kept = std::move(*found);
    earlier_.erase(found);
    return kept;
}

DirectoryLister::Matches DirectoryLister::searchLastReading(const std::string& pattern,
                                                            unsigned mask) {
    {
        const CurrentDirectory current(system_, stampTickNs_);
        if (sameDirectory(snapshot_.get(), current.dir))
            return matchesIn(current.dir, pattern, mask);
    }
    return search(pattern, mask);
}

// Links and read-only flags are looked up through the open directory.
DirectoryLister::Matches DirectoryLister::matchesIn(const OpenedDirectory& dir,
                                                    const std::string& pattern, unsigned mask) {
    if (dir.handle == noHandle || !snapshot_ || !snapshot_->valid) return Matches{};
    KeptSearch* kept = nullptr;
    for (const auto& search : snapshot_->searches)
        if (search->pattern == pattern && search->mask == mask) kept = search.get();
    if (kept == nullptr) {
        snapshot_->searches.push_back(keepSearch(snapshot_->entries, pattern, mask));
        kept = snapshot_->searches.back().get();
    }
    refreshMatches(system_, *kept, snapshot_->entries, dir);
    return Matches(snapshot_, &snapshot_->entries, &kept->matches);
}

std::string DirectoryLister::firstEntry(const std::string& pattern, unsigned mask) {
    return startSearch(search(pattern, mask));
}

std::string DirectoryLister::firstEntryOfLastReading(const std::string& pattern, unsigned mask) {
    return startSearch(searchLastReading(pattern, mask));
}

std::string DirectoryLister::startSearch(Matches matches) {
    open_ = std::move(matches);
    next_ = 0;
    searchOpen_ = true;
    return nextEntry();
}

std::string DirectoryLister::nextEntry() {
    if (searchOpen_ && next_ < open_.size()) return std::string(open_.name(next_++));
    searchOpen_ = false;
    open_ = Matches{};
    next_ = 0;
    return {};
}

// "*" stands for any run of characters and "?" for one; other bytes compare with
// ASCII letters in either case alike. On a mismatch the last "*" takes one more
// character, which finds a match whenever there is one. A "*" followed by
// plain ASCII, the form of the program's searches, is an ending of the name:
// an ASCII byte always is a character of its own, so the ending needs no
// decoding and gives the same answer.
bool matchesPattern(std::string_view name, std::string_view pattern) {
    if (!pattern.empty() && pattern.front() == '*' && isPlainAscii(pattern.substr(1)))
        return endsWithLetterBlind(name, pattern.substr(1));
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t starP = std::string_view::npos;
    std::size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            char32_t ch = 0;
            n += decodeCharacter(name, n, ch);
            ++p;
        } else if (p < pattern.size() && sameAsciiLetterBlind(pattern[p], name[n])) {
            ++n;
            ++p;
        } else if (starP != std::string_view::npos) {
            char32_t ch = 0;
            starN += decodeCharacter(name, starN, ch);
            p = starP + 1;
            n = starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace orvantix
