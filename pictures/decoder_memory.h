#pragma once
// The picture decoder's memory, drawn from a budget: every block it asks for
// counts against the budget of the decoding under way, and a request beyond it
// is refused (the decoder then fails as on any lack of memory), so no picture,
// however its data unpacks, makes the decoder hold more than its budget.

#include <cstddef>

namespace orvantix {

// The budget of one decoding, in force on this thread while the scope lives;
// outside every scope the budget is zero and each request is refused. A scope
// opened inside another stands for its own decoding and gives the outer one
// its count back when it ends.
class DecoderMemoryScope {
public:
    explicit DecoderMemoryScope(std::size_t budget);
    ~DecoderMemoryScope();
    DecoderMemoryScope(const DecoderMemoryScope&) = delete;
    DecoderMemoryScope& operator=(const DecoderMemoryScope&) = delete;

    // The most the decoder held at once so far, in bytes it asked for.
    std::size_t peak() const;
    // Whether a request was refused for the budget.
    bool refusedAny() const;

private:
    struct Saved {
        bool open;
        std::size_t limit, inUse, peak;
        bool refused;
    } saved_;
};

// The decoder's malloc, realloc and free. A block of size 0 is a block of 1
// byte; reallocating null allocates; freeing null does nothing.
void* allocateDecoderBlock(std::size_t size);
void* reallocateDecoderBlock(void* block, std::size_t size);
void freeDecoderBlock(void* block);

}  // namespace orvantix
