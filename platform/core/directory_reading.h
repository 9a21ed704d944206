#pragma once
// One reading of a directory, kept compactly: every name in one buffer, in the
// order the searches give them, each with its attribute flags as far as the
// reading tells them and the lookups it leaves for each search. A large
// directory is then a few contiguous arrays rather than one heap block per
// name, so passing over it and sorting it stay within the caches.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

namespace orvantix {

// A letter a to z as its capital, any other byte as it is: how names are
// compared, in the sorted order as in the search's matching.
constexpr unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Lookups that an entry leaves for the search, since a directory's stamp would
// not show a change in their answers.
namespace entryLookups {
constexpr std::uint8_t followLink = 1;  // what the entry leads to
constexpr std::uint8_t readOnly = 2;    // whether the user may write the file
}  // namespace entryLookups

// What a reading being gathered tells, so that memory held beside it can make
// room before the reading takes more.
class ReadingGrowth {
public:
    // The reading may take up to bytes at its peak, through its finish,
    // before it tells again.
    virtual void mayGrowTo(std::size_t bytes) = 0;

protected:
    ~ReadingGrowth() = default;
};

class DirectoryReading {
public:
    // Names come in any order; a name holds no NUL and is shorter than 64 KiB.
    // They are gathered in blocks of one size, so gathering a large directory
    // never copies what it has gathered and leaves only holes that the next
    // reading fills again.
    void add(std::string_view name, unsigned flags, std::uint8_t lookups = 0);
    // Who is told of the gathering's growth: before every new block and every
    // growthStepEntries entries; nobody when growth is null.
    static constexpr std::size_t growthStepEntries = 4096;
    void tellGrowthTo(ReadingGrowth* growth) { growth_ = growth; }
    // Ends the gathering: "." and ".." first, the other entries in the
    // searches' order (ASCII letters folded to upper case, a name before its
    // longer continuations, names equal so far by their bytes), and every
    // name stored once more, in that order, in one buffer of its exact size.
    // The names are held twice only while they are copied, beside 8 bytes an
    // entry; the blocks go before the positions and flags are made.
    void finish();

    // The finished entries.
    std::size_t size() const { return flags_.size(); }
    std::string_view name(std::size_t i) const {
        return std::string_view(names_.data() + starts_[i], starts_[i + 1] - starts_[i] - 1);
    }
    unsigned flags(std::size_t i) const { return flags_[i]; }
    std::uint8_t lookups(std::size_t i) const { return lookups_[i]; }
    // The bytes the reading holds in its arrays, as they are allocated.
    std::size_t heldBytes() const;

private:
    // Where a gathered name lies (its block times the block size, plus its
    // offset there), its length and what the reading told of it: 8 bytes.
    struct Gathered {
        std::uint32_t start;
        std::uint16_t length;
        std::uint8_t flags;
        std::uint8_t lookups;
    };
    std::string_view gatheredName(const Gathered& g) const;
    void sortGathered();
    std::size_t peakBeforeNextStep() const;

    std::vector<std::vector<char>> blocks_;
    std::deque<Gathered> gathered_;
    std::vector<char> names_;               // each name followed by a NUL
    std::vector<std::uint32_t> starts_{0};  // where each name starts, and the end
    std::vector<std::uint8_t> flags_;
    std::vector<std::uint8_t> lookups_;
    ReadingGrowth* growth_ = nullptr;
};

// The searches' order of two names other than "." and "..", as finish puts them.
bool comesBefore(std::string_view a, std::string_view b);

}  // namespace orvantix
