// The low-memory arena: one region reserved below 2 GiB from which every area that a 32-bit
// word may point into is allocated (heap, stacks, trail, code zone, ...). A 32-bit word and an
// address inside the arena convert into each other through the two helpers below, and nowhere
// else.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>

extern "C" {

// Bounds of the reserved region, [arena_low, arena_high); both 0 until the arena is reserved.
extern uintptr_t arena_low;
extern uintptr_t arena_high;

// Reserves the region if that has not happened yet. Ends the process with status 1 and a clear
// message when no region below 2 GiB can be had. Every allocation calls it first.
void arena_reserve();

// Blocks of the arena, 16-byte aligned, contents uninitialised (arena_calloc: zeroed).
// They return null when the arena has no room left; callers report that as their own fatal exit.
void *arena_alloc(size_t bytes);
void *arena_calloc(size_t bytes);
// Grows or shrinks a block, keeping its contents up to the smaller size. Extends in place when
// the space after the block is free, so the result may equal the argument. Null when there is no
// room (the old block is then unchanged). arena_realloc(nullptr, n) is arena_alloc(n).
void *arena_realloc(void *block, size_t bytes);
// Returns a block; null is ignored. Freeing an address that is not a live block ends the process.
void arena_free(void *block);

// Gives the whole pages inside [start, start + bytes) of a live block back to the system; they
// read as zero when touched again. Ranges under 1 MB are left as they are.
void arena_release(void *start, size_t bytes);
// Size in bytes of a live block as it was requested (0 for null).
size_t arena_block_size(const void *block);
// Bytes of the reserved region, and the bytes its live blocks take (gaps included); the
// region is reserved first if it was not yet.
size_t arena_capacity();
size_t arena_bytes_in_use();

}  // extern "C"

// True when p lies inside the reserved region (the one-past-the-end address included).
inline bool arena_contains(const void *p) {
    const auto a = reinterpret_cast<uintptr_t>(p);
    return a >= arena_low && a <= arena_high;
}

// Address to 32-bit word. Null becomes 0; anything else must lie in the arena.
inline uint32_t addr_to_word(const void *p) {
    assert(p == nullptr || arena_contains(p));
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// 32-bit word to address. 0 becomes null; anything else must lie in the arena.
template <typename T = uint32_t>
inline T *word_to_addr(uint32_t w) {
    T *p = reinterpret_cast<T *>(static_cast<uintptr_t>(w));
    assert(w == 0 || arena_contains(p));
    return p;
}
