// What the term walkers share to stay finite on cyclic terms (X = f(X) is legal without the
// occurs check). A walker first runs its plain loop and watches the compounds it enters; once it
// has met a cycle, or taken more steps than a term without cycles could need, it switches to a
// form that remembers what it has already visited.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "logicore/logicore.h"

// The number of steps after which a walker turns cycle-safe.
uint64_t cycle_walk_bound();

// Watches the compounds a plain walk enters and says when the walk must turn cycle-safe:
//   - a cycle: one compound entered at a time is marked, and entering it again before its own
//     walk has ended means it lies inside itself. The mark moves to the compound entered at
//     each power of two of the count (so that it comes to rest on the cycle the walk goes
//     round, Brent's way), and to the next one entered once the marked compound's walk has
//     ended. A cyclic term is thus found within a few times as many steps as the walk takes to
//     go round its cycle, whatever the size of the heap; a term without cycles never is.
//   - more compounds entered than a term without cycles could hold: a term sharing subterms so
//     heavily that walking it as a tree would take longer than walking it as a graph.
// The bound is read only every few thousand compounds, so short walks never look at it.
class cycle_budget {
public:
    // Called at each compound the walk enters: a is its cell (in a walk over two terms, the
    // first term's: a compound met again inside its own walk lies on a cycle whatever it is paired
    // with), depth the entries of the walk's stack of pending work below this compound's own work
    // (the walk comes back to them only when the compound's walk has ended). True once the walk
    // is to turn cycle-safe. A walker that calls this form calls left_to at each pop; the rest of
    // the work is out of line.
    bool spent(const void *a, size_t depth) {
        if (--left_ != 0 && a != mark_) [[likely]]
            return false;
        return event(a, depth);
    }
    // The same, for a walker that pops between compounds without calling left_to: low is the
    // fewest entries its stack has held since the compound entered before.
    bool spent(const void *a, size_t low, size_t depth) {
        left_to(low);
        return spent(a, depth);
    }
    // The walk's stack has come down to size entries.
    void left_to(size_t size) {
        if (size < mark_depth_) [[unlikely]]
            lost_mark();
    }

private:
    static constexpr uint64_t chunk = 4096;
    // The marked compound met again, or the count reached the next event (a mark to place, a
    // check of the bound): says whether the walk is to turn cycle-safe.
    bool event(const void *a, size_t depth);
    // The marked compound's walk has ended: the next compound entered takes the mark.
    void lost_mark();
    void mark(const void *a, size_t depth) {
        mark_ = a;
        mark_depth_ = static_cast<uint32_t>(std::min<size_t>(depth, UINT32_MAX));
    }
    // Compounds left before the next event, the marked compound's depth (a depth past 2^32
    // entries, which no stack reaches, would only keep a mark longer) and the marked compound:
    // null until the first event, which sets the counts below, so that a short walk sets up two
    // words; no_mark once the marked compound's walk has ended.
    uint32_t left_ = 8, mark_depth_ = 0;
    const void *mark_ = nullptr;
    // The count at the next event, the count so far, and where the next mark and the next check
    // of the bound fall.
    uint64_t planned_, entered_, next_mark_, next_check_;
    static const char no_mark;
};

// The compound cell of a dereferenced term: the header of a structure, the pair of a list, or
// null for anything else.
inline const term_cell *compound_cell(term_cell d) {
    if (is_list(d)) return list_pair(d);
    if (is_ref(d)) {
        const term_cell *p = cell_ptr(d);
        if (is_functor_header(*p)) return p;
    }
    return nullptr;
}

// A set of compound cells, or of pairs of them, met by a walker in its cycle-safe form.
class visited_cells {
public:
    // True the first time a cell (or a pair) is offered, false afterwards.
    bool first_visit(const term_cell *a, const term_cell *b = nullptr) {
        const uint64_t key = (static_cast<uint64_t>(addr_to_word(a)) << 32) | (b ? addr_to_word(b) : 0u);
        return seen_.insert(key).second;
    }

private:
    std::unordered_set<uint64_t> seen_;
};
