// The low-memory arena. One region is reserved below 2 GiB with PROT_NONE and committed in
// steps as blocks reach into it. Blocks are handed out best-fit from free ranges kept outside the
// arena (so a stray write into the arena cannot damage the bookkeeping); freed neighbours merge,
// and large freed ranges give their pages back to the system.
#include "logicore/arena.h"
#include "platform/process.h"

#include <sys/mman.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

uintptr_t arena_low = 0;
uintptr_t arena_high = 0;

namespace {

constexpr uintptr_t ARENA_CEILING = 0x80000000u;  // 2 GiB: addresses stay positive as int32
constexpr uintptr_t ARENA_FLOOR = 0x10000000u;
constexpr uintptr_t HINT_STEP = 0x08000000u;
constexpr size_t COMMIT_STEP = size_t{1} << 20;
constexpr size_t RELEASE_THRESHOLD = size_t{1} << 20;
constexpr size_t ALIGNMENT = 16;
// Every block is followed by this many unused bytes, so that no block starts where another
// ends: the stack relocation takes a word equal to an area's end for a pointer into that area
// (the saved local top of an empty local stack), which must not be the start of the next one.
constexpr size_t GAP = ALIGNMENT;
constexpr size_t REGION_SIZES[] = {size_t{0x60000000}, size_t{0x40000000}, size_t{0x20000000},
                                   size_t{0x10000000}, size_t{0x4000000}};

struct used_block {
    size_t requested;
    size_t allocated;
};

struct arena_state {
    uintptr_t committed_end = 0;
    std::map<uintptr_t, size_t> free_by_address;
    std::set<std::pair<size_t, uintptr_t>> free_by_size;
    std::unordered_map<uintptr_t, used_block> used;
};

arena_state &state() {
    static arena_state *s = new arena_state;  // never destroyed: blocks outlive static teardown
    return *s;
}

[[noreturn]] void arena_fatal(const char *what) {
    std::fprintf(stderr, "Exiting because ... %s\n", what);
    std::fflush(stderr);
    engine_exit(1);
}

size_t round_up(size_t n, size_t step) { return (n + step - 1) / step * step; }

// The bytes a block of `bytes` takes in the arena, its gap included.
size_t block_extent(size_t bytes) { return round_up(bytes == 0 ? 1 : bytes, ALIGNMENT) + GAP; }

bool try_reserve_at(uintptr_t base, size_t size) {
    void *p = mmap(reinterpret_cast<void *>(base), size, PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_FIXED_NOREPLACE, -1, 0);
    if (p == MAP_FAILED) return false;
    if (reinterpret_cast<uintptr_t>(p) != base) {  // a kernel that ignores the no-replace flag
        munmap(p, size);
        return false;
    }
    return true;
}

void add_free(uintptr_t start, size_t size) {
    auto &s = state();
    auto next = s.free_by_address.lower_bound(start);
    if (next != s.free_by_address.end() && start + size == next->first) {
        size += next->second;
        s.free_by_size.erase({next->second, next->first});
        next = s.free_by_address.erase(next);
    }
    if (next != s.free_by_address.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            start = prev->first;
            size += prev->second;
            s.free_by_size.erase({prev->second, prev->first});
            s.free_by_address.erase(prev);
        }
    }
    s.free_by_address[start] = size;
    s.free_by_size.insert({size, start});
}

void remove_free(uintptr_t start, size_t size) {
    auto &s = state();
    s.free_by_address.erase(start);
    s.free_by_size.erase({size, start});
}

// Hands freed pages back to the system; they read as zero when touched again.
void release_pages(uintptr_t start, size_t size) {
    if (size < RELEASE_THRESHOLD) return;
    const uintptr_t first = round_up(start, 4096);
    const uintptr_t last = (start + size) & ~uintptr_t{4095};
    const uintptr_t limit = std::min(last, state().committed_end);
    if (limit > first) madvise(reinterpret_cast<void *>(first), limit - first, MADV_DONTNEED);
}

bool commit_through(uintptr_t end) {
    auto &s = state();
    if (end <= s.committed_end) return true;
    const uintptr_t target = std::min<uintptr_t>(round_up(end, COMMIT_STEP), arena_high);
    if (mprotect(reinterpret_cast<void *>(s.committed_end), target - s.committed_end,
                 PROT_READ | PROT_WRITE) != 0)
        return false;
    s.committed_end = target;
    return true;
}

// Takes size bytes at the start of the free range [start, start + range).
bool claim(uintptr_t start, size_t range, size_t size) {
    if (!commit_through(start + size)) return false;
    remove_free(start, range);
    if (range > size) add_free(start + size, range - size);
    return true;
}

used_block &live_block(const void *block) {
    auto &s = state();
    auto it = s.used.find(reinterpret_cast<uintptr_t>(block));
    if (it == s.used.end()) arena_fatal("an address that is no arena block was handed back");
    return it->second;
}

}  // namespace

void arena_reserve() {
    if (arena_low != 0) return;
    for (size_t size : REGION_SIZES) {
        for (uintptr_t base = ARENA_FLOOR; base + size <= ARENA_CEILING; base += HINT_STEP) {
            if (!try_reserve_at(base, size)) continue;
            arena_low = base;
            arena_high = base + size;
            state().committed_end = base;
            add_free(base, size);
            return;
        }
    }
    arena_fatal("no memory region below 2 GiB could be reserved for the engine's stacks and code");
}

void *arena_alloc(size_t bytes) {
    arena_reserve();
    const size_t size = block_extent(bytes);
    auto &s = state();
    auto it = s.free_by_size.lower_bound({size, 0});
    if (it == s.free_by_size.end()) return nullptr;
    const auto [range, start] = *it;
    if (!claim(start, range, size)) return nullptr;
    s.used[start] = {bytes, size};
    return reinterpret_cast<void *>(start);
}

// Only the part of the block below the committed end as it was before the allocation is
// cleared: pages committed for the block were never touched and read as zero, so a large new
// heap costs no time and no resident memory until it is used.
void *arena_calloc(size_t bytes) {
    const uintptr_t untouched_from = state().committed_end;
    void *p = arena_alloc(bytes);
    if (p != nullptr) {
        const auto start = reinterpret_cast<uintptr_t>(p);
        const uintptr_t dirty_end = std::min(start + bytes, std::max(start, untouched_from));
        std::memset(p, 0, dirty_end - start);
    }
    return p;
}

void *arena_realloc(void *block, size_t bytes) {
    if (block == nullptr) return arena_alloc(bytes);
    used_block &b = live_block(block);
    const auto start = reinterpret_cast<uintptr_t>(block);
    const size_t size = block_extent(bytes);
    if (size <= b.allocated) {
        if (b.allocated > size) {
            release_pages(start + size, b.allocated - size);
            add_free(start + size, b.allocated - size);
        }
        b = {bytes, size};
        return block;
    }
    auto &s = state();
    auto next = s.free_by_address.find(start + b.allocated);
    if (next != s.free_by_address.end() && b.allocated + next->second >= size &&
        claim(next->first, next->second, size - b.allocated)) {
        b = {bytes, size};
        return block;
    }
    void *moved = arena_alloc(bytes);
    if (moved == nullptr) return nullptr;
    used_block &old = live_block(block);  // the map may have rehashed
    std::memcpy(moved, block, old.requested);
    arena_free(block);
    return moved;
}

void arena_free(void *block) {
    if (block == nullptr) return;
    const auto start = reinterpret_cast<uintptr_t>(block);
    const size_t size = live_block(block).allocated;
    state().used.erase(start);
    release_pages(start, size);
    add_free(start, size);
}

void arena_release(void *start, size_t bytes) { release_pages(reinterpret_cast<uintptr_t>(start), bytes); }

size_t arena_block_size(const void *block) {
    return block == nullptr ? 0 : live_block(block).requested;
}

size_t arena_capacity() {
    arena_reserve();
    return arena_high - arena_low;
}

size_t arena_bytes_in_use() {
    size_t free_bytes = 0;
    for (const auto &range : state().free_by_address) free_bytes += range.second;
    return arena_capacity() - free_bytes;
}
