// Growth of the trail, the choicepoint stack and the local stack. An area of n words becomes
// 2n + 4 words. The relocation relies on the frame invariants: the only pointers into the trail
// are TR and the choicepoints' saved TR; into the choicepoint stack, B and the previous-B links;
// into the local stack, E, the local top and words of the local and choicepoint stacks. Any word
// with both low bits clear that falls inside the old area is taken for such a pointer.
#include <cstdio>

#include "logicore/stacks.h"
#include "logicore/utilities.h"

namespace {

struct area_growth {
    const char *name;  // "trail", "choicepoint" or "local"
    const char *failure;
    int32_t *count;
    int32_t *total_ms;
    int32_t started_ms;
};

// Reallocates the area [start, end) to 2n + 4 words; prints the start message.
uint32_t *grow_block(area_growth &g, uint32_t *start, uint32_t *end, int32_t *words) {
    g.started_ms = clock_ms();
    const auto n = static_cast<int32_t>(end - start);
    if (!quiet_flag) std::fprintf(stderr, "%s stack expansion start %ld\n", g.name, long{n});
    auto *block = static_cast<uint32_t *>(arena_realloc(start, (size_t{2} * n + 4) * sizeof(uint32_t)));
    if (block == nullptr) fatal_exit(g.failure);
    *words = 2 * n + 4;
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

}  // namespace

void deal_with_tr_overflow(machine *m) {
    area_growth g{"trail", "trail expansion failed", &m->trail_expansions, &m->trail_expansion_ms, 0};
    int32_t words = 0;
    uint32_t *block = grow_block(g, m->trail_start, m->trail_end, &words);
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
    uint32_t *block = grow_block(g, m->choicepoint_start, m->choicepoint_end, &words);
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
    uint32_t *block = grow_block(g, m->local_start, m->local_end, &words);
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
