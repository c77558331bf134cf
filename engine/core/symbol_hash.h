// The hash tables of the symbol tables (atoms, functors, modules). An array of n bucket slots
// (n a power of two, mask = n - 1) is followed by an overflow area of n/2 entries. In a bucket
// slot next = -1 marks it empty; in any entry next = 0 ends a chain and another value is the
// index of an overflow entry. Free overflow entries chain through next; the last holds 0.
#pragma once

#include <cstdint>

struct symbol_hash_entry {
    int32_t key;    // atoms and functors: their placement hash; modules: the module's atom number
    int32_t value;  // atom, functor or module number
    int32_t next;
};

struct symbol_hash {
    uint32_t mask = 0;
    int32_t free_head = 0;
    symbol_hash_entry *entries = nullptr;
};

// A table of the smallest power of two (at least 2) buckets not below requested.
void symbol_hash_create(symbol_hash &table, uint32_t requested);
uint32_t symbol_hash_buckets(const symbol_hash &table);

// Walks the chain of bucket (hash & mask); returns the value of the first entry that matches,
// or, when none does, links the value made by create (and the key) and returns it. Sets
// *created accordingly. The caller grows the table afterwards when the free list ran out.
template <typename Match, typename Create>
int32_t symbol_hash_find_or_add(symbol_hash &t, uint32_t hash, int32_t key, Match match,
                                Create create, bool *created) {
    const uint32_t bucket = hash & t.mask;
    symbol_hash_entry *e = t.entries;
    *created = false;
    if (e[bucket].next == -1) {
        e[bucket] = {key, create(), 0};
        *created = true;
        return e[bucket].value;
    }
    int32_t at = static_cast<int32_t>(bucket);
    for (;;) {
        if (match(e[at])) return e[at].value;
        if (e[at].next == 0) break;
        at = e[at].next;
    }
    const int32_t value = create();
    e = t.entries;  // create may not touch the table, but keep the read after it
    const int32_t taken = t.free_head;
    t.free_head = e[taken].next;
    e[at].next = taken;
    e[taken] = {key, value, 0};
    *created = true;
    return value;
}

// Doubles the buckets, splitting every chain by one more hash bit; rehash gives an entry's hash.
// Returns false (the table is then unusable) when the memory cannot be had.
bool symbol_hash_grow(symbol_hash &t, uint32_t (*rehash)(const symbol_hash_entry &));
