#include "pictures/decoder_memory.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvantix {
namespace {

TEST(DecoderMemory, GivesBlocksUpToTheBudgetAndRefusesBeyondIt) {
    const DecoderMemoryScope scope(1000);
    void* first = allocateDecoderBlock(600);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xAB, 600);
    EXPECT_EQ(allocateDecoderBlock(401), nullptr);
    EXPECT_TRUE(scope.refusedAny());
    void* second = allocateDecoderBlock(400);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(scope.peak(), 1000u);
    freeDecoderBlock(first);
    freeDecoderBlock(second);
    // What was freed may be taken again; the peak stays.
    void* whole = allocateDecoderBlock(1000);
    EXPECT_NE(whole, nullptr);
    freeDecoderBlock(whole);
    EXPECT_EQ(scope.peak(), 1000u);
}

TEST(DecoderMemory, GrowsABlockOnlyWithinTheBudgetAndKeepsItsBytes) {
    const DecoderMemoryScope scope(1000);
    auto* block = static_cast<unsigned char*>(allocateDecoderBlock(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; ++i) block[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(reallocateDecoderBlock(block, 1001), nullptr);
    EXPECT_TRUE(scope.refusedAny());
    auto* grown = static_cast<unsigned char*>(reallocateDecoderBlock(block, 1000));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(grown[i], i);
    auto* shrunk = static_cast<unsigned char*>(reallocateDecoderBlock(grown, 10));
    ASSERT_NE(shrunk, nullptr);
    void* rest = allocateDecoderBlock(990);  // the shrunk block's rest is free again
    EXPECT_NE(rest, nullptr);
    EXPECT_EQ(scope.peak(), 1000u);
    freeDecoderBlock(rest);
    freeDecoderBlock(shrunk);
}

TEST(DecoderMemory, RefusesEverythingOutsideAScopeAndAnInnerScopeCountsApart) {
    EXPECT_EQ(allocateDecoderBlock(1), nullptr);
    const DecoderMemoryScope outer(100);
    void* a = allocateDecoderBlock(80);
    ASSERT_NE(a, nullptr);
    {
        const DecoderMemoryScope inner(50);
        void* b = allocateDecoderBlock(50);
        EXPECT_NE(b, nullptr);
        freeDecoderBlock(b);
        EXPECT_EQ(inner.peak(), 50u);
    }
    EXPECT_EQ(allocateDecoderBlock(21), nullptr);
    EXPECT_EQ(outer.peak(), 80u);
    freeDecoderBlock(a);
}

}  // namespace
}  // namespace orvantix
