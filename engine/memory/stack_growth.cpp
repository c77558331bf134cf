// Growth of the trail, the choicepoint stack and the local stack. An area of n words becomes
// 2n + 4 words. The relocation relies on the frame invariants: the only pointers into the trail
// are TR and the choicepoints' saved TR; into the choicepoint stack, B and the previous-B links;
// into the local stack, E, the local top and words of the local and choicepoint stacks. Any word
// with both low bits clear that falls inside the old area is taken for such a pointer.
//
// An area that may not grow (its bound) or cannot (the arena is full) grows by a small reserve
// instead and raises resource_error at the next heap test: the reserve is the room in which the
// error is thrown and caught. Until the throw unwinds, the area grows by further reserves; only
// when even a reserve cannot be had does the process end. Once a catch has unwound past the
// exhaustion, the areas are shrunk back to what the catch's state uses.
#include <cstdio>
#include <cstring>

#include "logicore/heap_gc.h"
#include "logicore/stacks.h"
#include "logicore/utilities.h"

namespace {

constexpr int64_t DEFAULT_STACK_BOUND_WORDS = int64_t{1} << 26;  // 256 MB per stack
constexpr int32_t STACK_RESERVE_WORDS = 1 << 15;

struct exhaustion_state {
    bool exhausted[EXHAUSTIBLE_AREAS] = {};  // raised, not yet unwound past
    int32_t pending = -1;                    // raised, not yet delivered
    int64_t heap_bound_cells = 0;            // 0: no bound but the arena's
    int64_t stack_bound_words = DEFAULT_STACK_BOUND_WORDS;
};
exhaustion_state exhaustion;

struct area_growth {
    const char *name;  // "trail", "choicepoint" or "local"
    const char *failure;
    int32_t *count;
    int32_t *total_ms;
    int32_t started_ms;
};

// The size of the area after growth from n words: doubled within the bound, else n plus a reserve
// and the area's exhaustion raised.
int32_t grown_words(machine *m, exhaustible_area area, int32_t n) {
    const int64_t doubled = int64_t{2} * n + 4;
    if (doubled <= exhaustion.stack_bound_words && !exhaustion.exhausted[area]) return static_cast<int32_t>(doubled);
    raise_exhaustion(m, area);
    return n + STACK_RESERVE_WORDS;
}

// Reallocates the area [start, end) to its grown size; prints the start message. An area the
// arena cannot double takes a reserve; when not even that can be had, the process ends.
uint32_t *grow_block(machine *m, exhaustible_area area, area_growth &g, uint32_t *start, uint32_t *end,
                     int32_t *words) {
    g.started_ms = clock_ms();
    const auto n = static_cast<int32_t>(end - start);
    if (!quiet_flag) std::fprintf(stderr, "%s stack expansion start %ld\n", g.name, long{n});
    int32_t size = grown_words(m, area, n);
    auto *block = static_cast<uint32_t *>(arena_realloc(start, size_t(size) * sizeof(uint32_t)));
    if (block == nullptr && size > n + STACK_RESERVE_WORDS) {
        raise_exhaustion(m, area);
        size = n + STACK_RESERVE_WORDS;
        block = static_cast<uint32_t *>(arena_realloc(start, size_t(size) * sizeof(uint32_t)));
    }
    if (block == nullptr) fatal_exit(g.failure);
    *words = size;
    return block;
}

// 32-bit counters wrap rather than overflow.
int32_t wrapping_add(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

void finish(area_growth &g, int32_t words) {
    const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(clock_ms()) - static_cast<uint32_t>(g.started_ms));
    *g.count = wrapping_add(*g.count, 1);
    *g.total_ms = wrapping_add(*g.total_ms, elapsed);
    if (!quiet_flag)
        std::fprintf(stderr, "%s stack expansion end %ld in %ld ms\n\n", g.name, long{words}, long{elapsed});
}

bool points_into(uint32_t word, uint32_t low, uint32_t high_inclusive) {
    return (word & 3u) == 0 && word >= low && word <= high_inclusive;
}

// The size an area using `used` words is shrunk to: room to double twice, never below start
// size; 0 when the area is not worth shrinking.
int32_t shrunk_words(int64_t used, int64_t size, int64_t start_words) {
    int64_t target = start_words;
    while (target < 4 * used) target = 2 * target + 4;
    return target < size / 2 ? static_cast<int32_t>(target) : 0;
}

void shrink_trail(machine *m, const uint32_t *top, int64_t start_words) {
    const int32_t words = shrunk_words(top - m->trail_start, m->trail_end - m->trail_start, start_words);
    if (words == 0) return;
    arena_realloc(m->trail_start, size_t(words) * sizeof(uint32_t));  // in place: it shrinks
    m->trail_end = m->trail_start + words;
    m->trail_limit = m->trail_end - TRAIL_MARGIN_WORDS;
}

void shrink_choicepoint_stack(machine *m, uint32_t *b, int64_t start_words) {
    const int32_t words =
        shrunk_words(b + CHP_HEADER_WORDS - m->choicepoint_start, m->choicepoint_end - m->choicepoint_start, start_words);
    if (words == 0) return;
    arena_realloc(m->choicepoint_start, size_t(words) * sizeof(uint32_t));
    m->choicepoint_end = m->choicepoint_start + words;
    m->choicepoint_limit = m->choicepoint_end - CHOICEPOINT_MARGIN_WORDS;
}

// The local stack above the saved local top of b moves to a new, smaller block.
void shrink_local_stack(machine *m, uint32_t *b, int64_t start_words) {
    uint32_t *top = frame_ptr(b, CHP_LOCAL_TOP);
    if (top == nullptr || top < m->local_start || top > m->local_end) return;
    const int32_t words = shrunk_words(m->local_end - top, m->local_end - m->local_start, start_words);
    if (words == 0) return;
    auto *block = static_cast<uint32_t *>(arena_alloc(size_t(words) * sizeof(uint32_t)));
    if (block == nullptr) return;
    // Copy the kept words to the new block's end first, then move the pointers in the copy.
    const int64_t kept = m->local_end - top;
    std::memcpy(block + words - kept, top, size_t(kept) * sizeof(uint32_t));
    const uint32_t old_start = addr_to_word(m->local_start);
    const uint32_t old_end = addr_to_word(m->local_end);
    const uint32_t s = addr_to_word(block + words) - old_end;
    for (uint32_t *w = block + words - kept; w < block + words; ++w)
        if (points_into(*w, old_start, old_end)) *w += s;
    for (uint32_t *w = m->choicepoint_start; w < b + CHP_HEADER_WORDS; ++w)
        if (points_into(*w, old_start, old_end)) *w += s;
    arena_free(m->local_start);
    m->E = frame_ptr(b, CHP_E);
    m->local_top = word_to_addr(addr_to_word(top) + s);
    m->local_start = block;
    m->local_limit = block + LOCAL_MARGIN_WORDS;
    m->local_end = block + words;
}

}  // namespace

const char *exhaustible_area_name(exhaustible_area area) {
    static const char *const names[EXHAUSTIBLE_AREAS] = {"memory", "local_stack", "choicepoint_stack", "trail"};
    return names[area];
}

void raise_exhaustion(machine *m, exhaustible_area area) {
    if (exhaustion.exhausted[area]) return;
    exhaustion.exhausted[area] = true;
    if (exhaustion.pending < 0) exhaustion.pending = area;
    m->live_heap_limit = nullptr;
}

void raise_refusal(machine *m, exhaustible_area area) {
    exhaustion.exhausted[area] = true;
    if (exhaustion.pending < 0) exhaustion.pending = area;
    m->live_heap_limit = nullptr;
}

bool exhaustion_pending() { return exhaustion.pending >= 0; }

int32_t take_pending_exhaustion() {
    const int32_t area = exhaustion.pending;
    exhaustion.pending = -1;
    return area;
}

bool area_exhausted(exhaustible_area area) { return exhaustion.exhausted[area]; }

void set_heap_bound_cells(int64_t cells) { exhaustion.heap_bound_cells = cells; }

int64_t heap_bound_cells() { return exhaustion.heap_bound_cells; }

void set_stack_bound_words(int64_t words) { exhaustion.stack_bound_words = words; }

void settle_exhausted_areas(machine *m, uint32_t *b) {
    if (!exhaustion.exhausted[AREA_LOCAL] && !exhaustion.exhausted[AREA_CHOICEPOINT] &&
        !exhaustion.exhausted[AREA_TRAIL] && !exhaustion.exhausted[AREA_MEMORY])
        return;
    if (frame_ptr(b, CHP_TR) == nullptr) return;  // the bottom frame: nothing to unwind to
    // The bindings the unwinding undoes are undone first: their entries and cells may lie in
    // the parts that go.
    untrail_to(m, frame_ptr(b, CHP_TR));
    const machine_sizes start;
    if (exhaustion.exhausted[AREA_TRAIL]) shrink_trail(m, m->TR, start.trail_cells - 4);
    if (exhaustion.exhausted[AREA_CHOICEPOINT]) shrink_choicepoint_stack(m, b, start.choicepoint_cells - 4);
    if (exhaustion.exhausted[AREA_LOCAL]) shrink_local_stack(m, b, start.local_cells - 4);
    // The heap keeps its size; its pages above the top go back to the system.
    const bool heap_exhausted = exhaustion.exhausted[AREA_MEMORY];
    if (heap_exhausted) arena_release(m->H, size_t(m->heap_end - m->H) * sizeof(term_cell));
    for (bool &e : exhaustion.exhausted) e = false;
    if (heap_exhausted) set_heap_limit(m);
}

void reset_exhaustion_state() { exhaustion = exhaustion_state{}; }

void deal_with_tr_overflow(machine *m) {
    area_growth g{"trail", "trail expansion failed", &m->trail_expansions, &m->trail_expansion_ms, 0};
    int32_t words = 0;
    uint32_t *block = grow_block(m, AREA_TRAIL, g, m->trail_start, m->trail_end, &words);
    const uint32_t d = addr_to_word(block) - addr_to_word(m->trail_start);
    if (d != 0 && m->B != m->choicepoint_start) {
        for (uint32_t *b = m->B; b != m->choicepoint_start; b = frame_ptr(b, CHP_PREVIOUS_B))
            b[CHP_TR] += d;
    }
    m->TR = word_to_addr(addr_to_word(m->TR) + d);
    m->trail_start = block;
    m->trail_end = block + words;
    m->trail_limit = m->trail_end - TRAIL_MARGIN_WORDS;
    finish(g, words);
}

void expand_choicepoint_stack(machine *m) {
    area_growth g{"choicepoint", "choicepoint stack expansion failed", &m->choicepoint_expansions,
                  &m->choicepoint_expansion_ms, 0};
    const uint32_t old_start = addr_to_word(m->choicepoint_start);
    const uint32_t old_end = addr_to_word(m->choicepoint_end);
    const auto n = static_cast<int32_t>(m->choicepoint_end - m->choicepoint_start);
    int32_t words = 0;
    uint32_t *block = grow_block(m, AREA_CHOICEPOINT, g, m->choicepoint_start, m->choicepoint_end, &words);
    const uint32_t d = addr_to_word(block) - old_start;
    if (d != 0) {
        for (int32_t i = 0; i < n; ++i)
            if (points_into(block[i], old_start, old_end - 4)) block[i] += d;
    }
    m->B = word_to_addr(addr_to_word(m->B) + d);
    m->choicepoint_start = block;
    m->choicepoint_end = block + words;
    m->choicepoint_limit = m->choicepoint_end - CHOICEPOINT_MARGIN_WORDS;
    finish(g, words);
}

void expand_local_stack(machine *m) {
    area_growth g{"local", "local stack expansion failed", &m->local_expansions, &m->local_expansion_ms, 0};
    const uint32_t old_start = addr_to_word(m->local_start);
    const uint32_t old_end = addr_to_word(m->local_end);
    const auto n = static_cast<int32_t>(m->local_end - m->local_start);
    int32_t words = 0;
    uint32_t *block = grow_block(m, AREA_LOCAL, g, m->local_start, m->local_end, &words);
    const uint32_t s = addr_to_word(block + words) - old_end;  // how far the area's end moves
    for (uint32_t *w = m->choicepoint_start; w < m->choicepoint_end; ++w)
        if (points_into(*w, old_start, old_end)) *w += s;
    uint32_t *target = block + words;
    for (int32_t i = n - 1; i >= 0; --i) {
        uint32_t word = block[i];
        if (points_into(word, old_start, old_end)) word += s;
        *--target = word;
    }
    m->local_start = block;
    m->local_limit = block + LOCAL_MARGIN_WORDS;
    m->local_end = block + words;
    m->E = word_to_addr(addr_to_word(m->E) + s);
    m->local_top = word_to_addr(addr_to_word(m->local_top) + s);
    finish(g, words);
}
