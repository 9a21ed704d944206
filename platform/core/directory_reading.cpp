#include "platform/core/directory_reading.h"

#include <algorithm>
#include <cstring>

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

struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
};

// Sorts by eight folded bytes at a time from offset on: entries that agree
// on them are sorted again by the next eight, and names that end equal under
// folding go by their bytes. Every pass is a sort of plain numbers over an
// array, however long the names' common beginnings.
template <typename NameOf>
void sortByKeys(Keyed* first, Keyed* last, std::size_t offset, const NameOf& nameOf) {
    for (Keyed* k = first; k != last; ++k) k->key = foldedKey(nameOf(k->index), offset);
    std::sort(first, last, [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
    for (Keyed* run = first; run != last;) {
        Keyed* end = run + 1;
        while (end != last && end->key == run->key) ++end;
        if (end - run > 1) {
            if ((run->key & 0xFF) != 0) {
                sortByKeys(run, end, offset + 8, nameOf);
            } else {
                std::sort(run, end, [&](const Keyed& a, const Keyed& b) {
                    return nameOf(a.index) < nameOf(b.index);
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

void DirectoryReading::add(std::string_view name, unsigned flags, std::uint8_t lookups) {
    if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < name.size()) {
        blocks_.emplace_back();
        blocks_.back().reserve(std::max(blockSize, name.size()));
    }
    std::vector<char>& block = blocks_.back();
    gathered_.push_back(Gathered{
        static_cast<std::uint32_t>(blocks_.size() - 1), static_cast<std::uint32_t>(block.size()),
        static_cast<std::uint32_t>(name.size()), static_cast<std::uint8_t>(flags), lookups});
    block.insert(block.end(), name.begin(), name.end());
}

// "." and ".." go in front, in that order, wherever they were gathered.
void DirectoryReading::finish() {
    const auto nameOf = [this](std::uint32_t i) { return gatheredName(gathered_[i]); };
    std::vector<Keyed> order;
    order.reserve(gathered_.size());
    std::uint32_t dots[2] = {0, 0};
    std::size_t bytes = 0;
    for (std::uint32_t i = 0; i < gathered_.size(); ++i) {
        bytes += gathered_[i].length + 1;
        const std::string_view name = nameOf(i);
        if (name == "." || name == "..")
            dots[name.size() - 1] = i + 1;
        else
            order.push_back(Keyed{0, i});
    }
    sortByKeys(order.data(), order.data() + order.size(), 0, nameOf);
    if (dots[1] != 0) order.insert(order.begin(), Keyed{0, dots[1] - 1});
    if (dots[0] != 0) order.insert(order.begin(), Keyed{0, dots[0] - 1});

    names_.clear();
    names_.reserve(bytes);
    starts_.assign(1, 0);
    starts_.reserve(order.size() + 1);
    flags_.clear();
    flags_.reserve(order.size());
    lookups_.clear();
    lookups_.reserve(order.size());
    for (const Keyed& k : order) {
        const std::string_view name = nameOf(k.index);
        names_.insert(names_.end(), name.begin(), name.end());
        names_.push_back('\0');
        starts_.push_back(static_cast<std::uint32_t>(names_.size()));
        flags_.push_back(gathered_[k.index].flags);
        lookups_.push_back(gathered_[k.index].lookups);
    }
    blocks_ = {};
    gathered_ = {};
}

}  // namespace orvantix
