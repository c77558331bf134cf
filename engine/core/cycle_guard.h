// What the term walkers share to stay finite on cyclic terms (X = f(X) is legal without the
// occurs check). A walker first runs its plain loop and counts its steps; a term without cycles
// takes at most about as many steps as the heap has cells unless it shares subterms heavily, so
// past that bound the walker switches to a form that remembers what it has already visited.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "logicore/logicore.h"

// The number of steps after which a walker turns cycle-safe.
uint64_t cycle_walk_bound();

// Counts the compounds a plain walk enters and says when it has entered more than a term
// without cycles could hold. The count is one decrement per compound; the bound is read only
// every few thousand compounds, so short walks never look at it.
class cycle_budget {
public:
    // True once the walk has entered too many compounds to be free of cycles (by less than a
    // chunk more than the bound).
    bool spent() { return --left_ == 0 && refill(); }

private:
    static constexpr uint32_t chunk = 4096;
    // Out of line: adds the finished chunk to the count, grants another, and says whether the
    // count has passed the bound.
    bool refill();
    uint32_t left_ = chunk;
    uint64_t entered_ = 0;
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
