#include <gtest/gtest.h>

#include <cstring>

#include "logicore/arena.h"

namespace {

TEST(Arena, BlocksLieBelowTwoGibAndConvertBothWays) {
    auto *p = static_cast<uint32_t *>(arena_alloc(1000));
    ASSERT_NE(p, nullptr);
    EXPECT_GT(arena_low, 0u);
    EXPECT_LE(arena_high, 0x80000000u);
    EXPECT_TRUE(arena_contains(p));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    const uint32_t w = addr_to_word(p + 3);
    EXPECT_EQ(word_to_addr(w), p + 3);
    EXPECT_EQ(addr_to_word(nullptr), 0u);
    EXPECT_EQ(word_to_addr(0), nullptr);
    arena_free(p);
}

TEST(Arena, ReallocKeepsContentsAndExtendsInPlaceWhenFree) {
    auto *a = static_cast<uint32_t *>(arena_alloc(64));
    for (uint32_t i = 0; i < 16; ++i) a[i] = i * 7;
    auto *blocker = arena_alloc(64);  // right after a: a must move to grow
    auto *b = static_cast<uint32_t *>(arena_realloc(a, 4096));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(b[i], i * 7);
    arena_free(blocker);
    // Nothing follows b now, so it grows where it stands.
    auto *c = static_cast<uint32_t *>(arena_realloc(b, 1 << 20));
    EXPECT_EQ(c, b);
    EXPECT_EQ(arena_block_size(c), size_t{1} << 20);
    EXPECT_EQ(c[15], 105u);
    arena_free(c);
}

// An area's end is a valid pointer value for the stacks (an empty local stack's top): it must
// never be the start of another block.
TEST(Arena, BlocksNeverStartWhereAnotherEnds) {
    auto *a = static_cast<char *>(arena_alloc(4096));
    auto *b = static_cast<char *>(arena_alloc(4096));
    EXPECT_NE(a + 4096, b);
    EXPECT_NE(b + 4096, a);
    arena_free(a);
    arena_free(b);
}

TEST(Arena, FreedSpaceIsReused) {
    void *a = arena_alloc(1 << 16);
    arena_free(a);
    void *b = arena_alloc(1 << 16);
    EXPECT_EQ(a, b);
    arena_free(b);
}

// A zeroed block that starts in memory used before and reaches into pages committed for it must
// read as zero throughout: the used part is cleared, the new pages are zero from the system.
TEST(Arena, CallocClearsReusedMemoryAndNewPages) {
    constexpr size_t used = size_t{512} << 10, wanted = size_t{3} << 20;
    auto *a = static_cast<unsigned char *>(arena_alloc(used));
    std::memset(a, 0xAB, used);
    arena_free(a);  // too small to be handed back to the system: it stays dirty
    auto *b = static_cast<unsigned char *>(arena_calloc(wanted));
    ASSERT_EQ(b, a);
    size_t nonzero = 0;
    for (size_t i = 0; i < wanted; ++i) nonzero += b[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    arena_free(b);
}

TEST(ArenaDeathTest, FreeingAForeignAddressEndsTheProcess) {
    int x = 0;
    EXPECT_EXIT(arena_free(&x), testing::ExitedWithCode(1), "Exiting because");
}

}  // namespace
