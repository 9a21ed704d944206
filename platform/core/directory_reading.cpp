#include "platform/core/directory_reading.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace orvantix {

namespace {

// Eight bytes of the name from offset on, letters folded, as one number that
// compares as the bytes do; past the end the bytes are 0, which no name holds,
// so a name sorts before its longer continuations.
std::uint64_t foldedKey(std::string_view name, std::size_t offset) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        key <<= 8;
        if (offset + i < name.size())
            key |= upperAscii(static_cast<unsigned char>(name[offset + i]));
    }
    return key;
}

constexpr std::size_t blockSize = 256 * 1024;  // far more than the longest name

// What the sort orders: the entry's folded key at the sort's offset, beside
// where its name lies.
template <typename Entry>
struct Keyed {
    std::uint64_t key;
    Entry entry;
};

// Sorts by eight folded bytes at a time from offset on: entries that agree
// on them are sorted again by the next eight, and names that end equal under
// folding go by their bytes. Every pass is a sort of plain numbers over an
// array, however long the names' common beginnings; a run whose keys all
// agree (a beginning every name shares) goes on to the next eight bytes
// without a sort.
template <typename Entry, typename NameOf>
void sortByKeys(Keyed<Entry>* first, Keyed<Entry>* last, std::size_t offset, const NameOf& nameOf) {
    bool allAgree = true;
    for (Keyed<Entry>* k = first; k != last; ++k) {
        k->key = foldedKey(nameOf(k->entry), offset);
        allAgree = allAgree && k->key == first->key;
    }
    const auto byKey = [](const Keyed<Entry>& a, const Keyed<Entry>& b) { return a.key < b.key; };
    if (!allAgree) std::sort(first, last, byKey);
    for (Keyed<Entry>* run = first; run != last;) {
        Keyed<Entry>* end = run + 1;
        while (end != last && end->key == run->key) ++end;
        if (end - run > 1) {
            if ((run->key & 0xFF) != 0) {
                sortByKeys(run, end, offset + 8, nameOf);
            } else {
                std::sort(run, end, [&](const Keyed<Entry>& a, const Keyed<Entry>& b) {
                    return nameOf(a.entry) < nameOf(b.entry);
                });
            }
        }
        run = end;
    }
}

}  // namespace

bool comesBefore(std::string_view a, std::string_view b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = upperAscii(static_cast<unsigned char>(a[i]));
        const unsigned char y = upperAscii(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

std::string_view DirectoryReading::gatheredName(const Gathered& g) const {
    return std::string_view(blocks_[g.start / blockSize].data() + g.start % blockSize, g.length);
}

std::size_t DirectoryReading::heldBytes() const {
    std::size_t bytes = gathered_.size() * sizeof(Gathered) + names_.capacity() +
                        starts_.capacity() * sizeof(std::uint32_t) + flags_.capacity() +
                        lookups_.capacity();
    for (const std::vector<char>& block : blocks_) bytes += block.capacity();
    return bytes;
}

// The most the reading can take until the next step of its growth, through
// its finish, with one more block and growthStepEntries more entries: finish
// holds the blocks beside a copy of their names and the gathering's notes, or
// the notes beside the sort's array of twice their size.
std::size_t DirectoryReading::peakBeforeNextStep() const {
    const std::size_t blocks = (blocks_.size() + 1) * blockSize;
    const std::size_t notes = (gathered_.size() + growthStepEntries) * sizeof(Gathered);
    return 2 * blocks + 3 * notes;
}

// A new block starts where the last one has no room for the name, so no name
// straddles two and its start tells its block.
void DirectoryReading::add(std::string_view name, unsigned flags, std::uint8_t lookups) {
    const std::size_t length = std::min<std::size_t>(name.size(), 0xFFFF);
    const bool newBlock = blocks_.empty() || blockSize - blocks_.back().size() < length;
    if (growth_ != nullptr && (newBlock || gathered_.size() % growthStepEntries == 0))
        growth_->mayGrowTo(peakBeforeNextStep());
    if (newBlock) {
        blocks_.emplace_back();
        blocks_.back().reserve(blockSize);
    }
    std::vector<char>& block = blocks_.back();
    gathered_.push_back(
        Gathered{static_cast<std::uint32_t>((blocks_.size() - 1) * blockSize + block.size()),
                 static_cast<std::uint16_t>(length), static_cast<std::uint8_t>(flags), lookups});
    block.insert(block.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length));
}

// Puts what was gathered in the searches' order, where it was: "." and ".."
// in front, in that order, wherever they were gathered, then the rest sorted.
// The sort's array is the newest memory and goes at the end, so the buffer of
// names made next can take its pages.
void DirectoryReading::sortGathered() {
    const auto nameOf = [this](const Gathered& g) { return gatheredName(g); };
    std::optional<Gathered> dots[2];
    std::vector<Keyed<Gathered>> order;
    order.reserve(gathered_.size());
    for (const Gathered& g : gathered_) {
        const std::string_view name = nameOf(g);
        if (name == "." || name == "..")
            dots[name.size() - 1] = g;
        else
            order.push_back(Keyed<Gathered>{0, g});
    }
    sortByKeys(order.data(), order.data() + order.size(), 0, nameOf);
    auto sorted = gathered_.begin();
    for (const std::optional<Gathered>& dot : dots)
        if (dot) *sorted++ = *dot;
    for (const Keyed<Gathered>& k : order) *sorted++ = k.entry;
}

// The names are copied while the blocks are held, beside 8 bytes an entry of
// what the gathering noted; the positions, flags and lookups are made once
// the blocks have gone.
void DirectoryReading::finish() {
    sortGathered();
    std::size_t bytes = 0;
    for (const Gathered& g : gathered_) bytes += g.length + 1u;
    names_.clear();
    names_.reserve(bytes);
    for (const Gathered& g : gathered_) {
        const std::string_view name = gatheredName(g);
        names_.insert(names_.end(), name.begin(), name.end());
        names_.push_back('\0');
    }
    std::vector<std::vector<char>>().swap(blocks_);
    starts_.assign(1, 0);
    starts_.reserve(gathered_.size() + 1);
    flags_.clear();
    flags_.reserve(gathered_.size());
    lookups_.clear();
    lookups_.reserve(gathered_.size());
    for (const Gathered& g : gathered_) {
        starts_.push_back(starts_.back() + g.length + 1u);
        flags_.push_back(g.flags);
        lookups_.push_back(g.lookups);
    }
    std::deque<Gathered>().swap(gathered_);
}

}  // namespace orvantix
