#include "pictures/decoder_memory.h"

#include <cstdlib>
#include <cstring>

namespace orvantix {

namespace {

// Each block carries its size in front of it, in a header as aligned as any
// allocation, so that a free returns its bytes to the budget.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

// Laid out as DecoderMemoryScope::Saved, which keeps an outer scope's count.
struct Budget {
    bool open = false;
    std::size_t limit = 0;
    std::size_t inUse = 0;
    std::size_t peak = 0;
    bool refused = false;
};

thread_local Budget budget;

BlockHeader* headerOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }

// Whether size more bytes fit the budget besides those in use.
bool fits(std::size_t size) {
    return size <= budget.limit && budget.inUse <= budget.limit - size;
}

void take(std::size_t size) {
    budget.inUse += size;
    if (budget.inUse > budget.peak) budget.peak = budget.inUse;
}

}  // namespace

DecoderMemoryScope::DecoderMemoryScope(std::size_t limit)
    : saved_{budget.open, budget.limit, budget.inUse, budget.peak, budget.refused} {
    budget = Budget{true, limit, 0, 0, false};
}

DecoderMemoryScope::~DecoderMemoryScope() {
    budget = Budget{saved_.open, saved_.limit, saved_.inUse, saved_.peak, saved_.refused};
}

std::size_t DecoderMemoryScope::peak() const { return budget.peak; }

bool DecoderMemoryScope::refusedAny() const { return budget.refused; }

void* allocateDecoderBlock(std::size_t size) {
    if (size == 0) size = 1;
    if (!fits(size)) {
        budget.refused = true;
        return nullptr;
    }
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (header == nullptr) return nullptr;
    header->size = size;
    take(size);
    return header + 1;
}

void* reallocateDecoderBlock(void* block, std::size_t size) {
    if (block == nullptr) return allocateDecoderBlock(size);
    if (size == 0) size = 1;
    BlockHeader* header = headerOf(block);
    const std::size_t old = header->size;
    if (size > old && !fits(size - old)) {
        budget.refused = true;
        return nullptr;
    }
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    if (moved == nullptr) return nullptr;
    moved->size = size;
    budget.inUse -= old;
    take(size);
    return moved + 1;
}

void freeDecoderBlock(void* block) {
    if (block == nullptr) return;
    BlockHeader* header = headerOf(block);
    // A block freed after its scope ended (never done here) leaves the count alone.
    if (header->size <= budget.inUse) budget.inUse -= header->size;
    std::free(header);
}

}  // namespace orvantix
