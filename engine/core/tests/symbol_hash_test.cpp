/*
 * Tests the symbol hash table as an array of mask + 1 buckets followed by half as many overflow
 * entries. Each used bucket heads a chain linked by next indices, and unused overflow entries form
 * a free list from free_head. The tests add keys until that free list runs dry, grow the table,
 * and after each growth check every chain and the free list against the set of keys added.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "core/symbol_hash.h"

namespace {

// Keys hash to themselves, so a key's bucket is just key & mask.
uint32_t key_hash(const symbol_hash_entry &e) { return static_cast<uint32_t>(e.key); }

// Every non-empty bucket chain holds only keys that hash to it; the free list and the chains
// together use every overflow entry exactly once.
void expect_sound(const symbol_hash &t, const std::set<int32_t> &keys) {
    const uint32_t n = t.mask + 1;
    std::set<int32_t> seen, used_overflow;
    for (uint32_t bucket = 0; bucket < n; ++bucket) {
        // A next of -1 marks an empty bucket, and a next of 0 ends a chain; 0 can never name an
        // overflow entry, since those begin at index n.
        if (t.entries[bucket].next == -1) continue;
        for (int32_t at = static_cast<int32_t>(bucket);; at = t.entries[at].next) {
            EXPECT_EQ(static_cast<uint32_t>(t.entries[at].key) & t.mask, bucket);
            EXPECT_TRUE(seen.insert(t.entries[at].key).second);
            // Indices of n and above are overflow entries, and no two chains may share one.
            if (at >= static_cast<int32_t>(n)) {
                EXPECT_TRUE(used_overflow.insert(at).second);
            }
            if (t.entries[at].next == 0) break;
        }
    }
    EXPECT_EQ(seen, keys);
    size_t free_count = 0;
    for (int32_t at = t.free_head; at != 0; at = t.entries[at].next) {
        ASSERT_GE(at, static_cast<int32_t>(n));
        EXPECT_EQ(used_overflow.count(at), 0u);
        ++free_count;
    }
    // The overflow area holds n / 2 entries, and each one is either free or in exactly one chain.
    EXPECT_EQ(free_count + used_overflow.size(), n / 2);
}

TEST(SymbolHash, GrowthSplitsEveryChainByOneMoreBit) {
    symbol_hash t;
    symbol_hash_create(t, 4);
    ASSERT_EQ(symbol_hash_buckets(t), 4u);
    std::set<int32_t> keys;
    int32_t next_value = 0;
    // Keys crowd a few buckets so that chains form, then spread as the table doubles.
    for (int32_t i = 0; i < 300; ++i) {
        // With 4 buckets (mask 3), i = 0, 1 and 2 give keys 0, 1033 and 2066, which fall in
        // buckets 0, 1 and 2.
        const int32_t key = (i % 3) * 1024 + i * 8 + (i % 5);
        bool created = false;
        symbol_hash_find_or_add(
            t, static_cast<uint32_t>(key), key, [&](const symbol_hash_entry &e) { return e.key == key; },
            [&] { return next_value++; }, &created);
        ASSERT_TRUE(created);
        keys.insert(key);
        // The test grows the table itself once the last overflow entry is taken, then checks that
        // the keys were redistributed soundly.
        if (t.free_head == 0) {
            ASSERT_TRUE(symbol_hash_grow(t, key_hash));
            expect_sound(t, keys);
        }
    }
    expect_sound(t, keys);
    EXPECT_GE(symbol_hash_buckets(t), 256u);
    for (int32_t key : keys) {
        bool created = true;
        symbol_hash_find_or_add(
            t, static_cast<uint32_t>(key), key, [&](const symbol_hash_entry &e) { return e.key == key; },
            [&] { return -1; }, &created);
        EXPECT_FALSE(created) << key;
    }
    std::free(t.entries);
}

TEST(SymbolHash, SizesRoundUpToAPowerOfTwo) {
    // A request of 0 still gets the smallest table of 2 buckets, and free_head starts at the first
    // overflow entry, index n.
    struct { uint32_t requested, buckets; } cases[] = {{0, 2}, {2, 2}, {3, 4}, {2000, 2048}, {6000, 8192}};
    for (const auto &c : cases) {
        symbol_hash t;
        symbol_hash_create(t, c.requested);
        EXPECT_EQ(symbol_hash_buckets(t), c.buckets);
        EXPECT_EQ(t.free_head, static_cast<int32_t>(c.buckets));
        std::free(t.entries);
    }
}

}  // namespace
