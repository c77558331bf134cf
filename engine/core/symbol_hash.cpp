/*
 * Creates and doubles the bucket-plus-overflow tables of symbol_hash.h. Creation allocates n
 * buckets and n/2 overflow entries in one block, empties every bucket and threads the overflow
 * entries onto the free list. Growth reallocates to 3n entries for 2n buckets. It moves the old
 * overflow area past the new buckets, shifts its chain links to follow, frees n/2 fresh entries,
 * and splits each occupied old chain by one more hash bit.
 */
#include "core/symbol_hash.h"

#include <cstdlib>
#include <vector>

void symbol_hash_create(symbol_hash &table, uint32_t requested) {
    // Example: requested 2000 gives n = 2048 and 3072 entries, with overflow 2048..3071 free and
    // the last holding 0; index 0 is a bucket, so 0 can end chains.
    uint32_t n = 2;
    while (n < requested) n *= 2;
    const uint32_t total = n + n / 2;
    table.entries = static_cast<symbol_hash_entry *>(std::malloc(total * sizeof(symbol_hash_entry)));
    if (table.entries == nullptr) return;
    table.mask = n - 1;
    for (uint32_t i = 0; i < n; ++i) table.entries[i] = {0, 0, -1};
    for (uint32_t i = n; i < total; ++i)
        table.entries[i] = {0, 0, static_cast<int32_t>(i + 1 < total ? i + 1 : 0)};
    table.free_head = static_cast<int32_t>(n);
}

uint32_t symbol_hash_buckets(const symbol_hash &table) { return table.mask + 1; }

namespace {

void give_back(symbol_hash &t, int32_t index) {
    t.entries[index].next = t.free_head;
    t.free_head = index;
}

// Splits old bucket j of a table that now has 2n buckets between j and j + n.
void split_bucket(symbol_hash &t, uint32_t j, uint32_t n,
                  uint32_t (*rehash)(const symbol_hash_entry &)) {
    symbol_hash_entry *e = t.entries;
    std::vector<int32_t> stay, move;
    for (int32_t at = e[j].next; at != 0; at = e[at].next)
        ((rehash(e[at]) & t.mask) == j ? stay : move).push_back(at);
    auto link = [e](const std::vector<int32_t> &list) {
        for (size_t i = 0; i < list.size(); ++i) e[list[i]].next = i + 1 < list.size() ? list[i + 1] : 0;
        return list.empty() ? 0 : list.front();
    };
    const int32_t stay_head = link(stay);
    const int32_t move_head = link(move);
    const uint32_t high = j + n;
    // The slot's own entry stays in j, so j keeps the stay list; the first moved entry is copied
    // into slot j + n, its next already leading on, and its overflow entry is freed.
    if ((rehash(e[j]) & t.mask) == j) {
        e[j].next = stay_head;
        if (move_head != 0) {
            e[high] = e[move_head];
            give_back(t, move_head);
        }
        return;
    }
    e[high] = {e[j].key, e[j].value, move_head};
    if (stay_head != 0) {
        e[j] = e[stay_head];
        give_back(t, stay_head);
    } else {
        e[j].next = -1;
    }
}

}  // namespace

bool symbol_hash_grow(symbol_hash &t, uint32_t (*rehash)(const symbol_hash_entry &)) {
    const uint32_t n = t.mask + 1;
    auto *grown = static_cast<symbol_hash_entry *>(
        std::realloc(t.entries, size_t{3} * n * sizeof(symbol_hash_entry)));
    if (grown == nullptr) return false;
    t.entries = grown;
    t.mask = 2 * n - 1;
    symbol_hash_entry *e = t.entries;
    for (uint32_t i = 0; i < n + n / 2; ++i)
        if (e[i].next > 0) e[i].next += static_cast<int32_t>(n);
    for (uint32_t k = n / 2; k-- > 0;) e[2 * n + k] = e[n + k];
    const uint32_t first_free = 2 * n + n / 2, total = 3 * n;
    for (uint32_t i = first_free; i < total; ++i)
        e[i] = {0, 0, static_cast<int32_t>(i + 1 < total ? i + 1 : 0)};
    t.free_head = static_cast<int32_t>(first_free);
    for (uint32_t i = n; i < 2 * n; ++i) e[i] = {0, 0, -1};
    for (uint32_t j = 0; j < n; ++j)
        if (e[j].next != -1) split_bucket(t, j, n, rehash);
    return true;
}
