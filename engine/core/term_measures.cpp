// The ground test, the cycle test and the size estimate of a term, walked with an explicit
// stack so that terms of any depth are measured without native recursion.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "core/cycle_guard.h"
#include "core/work_stack.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"

uint64_t cycle_walk_bound() {
    constexpr uint64_t without_machine = uint64_t{1} << 24;
    const machine *m = current_machine;
    if (m == nullptr || m->heap_start == nullptr) return without_machine;
    return static_cast<uint64_t>(m->heap_end - m->heap_start) + 1024;
}

bool cycle_budget::event(const void *a, size_t depth) {
    if (a == mark_) return true;  // entered again inside its own walk
    if (left_ != 0) return false;
    if (mark_ == nullptr) {
        planned_ = next_mark_ = 8;
        entered_ = 0;
        next_check_ = chunk;
    }
    entered_ += planned_;
    if (entered_ >= next_mark_ || mark_ == nullptr || mark_ == &no_mark) mark(a, depth);
    if (entered_ >= next_mark_) next_mark_ *= 2;
    if (entered_ >= next_check_) {
        if (entered_ > cycle_walk_bound()) return true;
        next_check_ += chunk;
    }
    planned_ = std::min(next_mark_, next_check_) - entered_;
    left_ = static_cast<uint32_t>(planned_);
    return false;
}

const char cycle_budget::no_mark = 0;

void cycle_budget::lost_mark() {
    mark_ = &no_mark;
    mark_depth_ = 0;
    entered_ += planned_ - left_;
    planned_ = left_ = 1;
}

namespace {

// True when the plain walk from t ends before it meets a cycle or passes the bound on its steps
// (so t has no cycle).
bool ends_plainly(term_cell t) {
    work_stack<term_cell> pending;
    pending.push(t);
    cycle_budget budget;
    while (!pending.empty()) {
        const term_cell d = deref(pending.pop());
        const term_cell *p = compound_cell(d);
        if (p == nullptr) continue;
        if (budget.spent(p, pending.size(), pending.size())) return false;
        if (is_list(d)) {
            pending.push(p[1]);
            pending.push(p[0]);
        } else {
            for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push(p[i]);
        }
    }
    return true;
}

// Depth-first search that keeps the compounds on the current path: meeting one of them again
// is a cycle; a compound whose walk has ended is not walked again.
bool has_cycle(term_cell t) {
    enum : uint8_t { on_path = 1, done = 2 };
    std::unordered_map<const term_cell *, uint8_t> state;
    struct item {
        term_cell term;
        const term_cell *leaving;  // not null: the walk of this compound ends here
    };
    work_stack<item> pending;
    pending.push({t, nullptr});
    while (!pending.empty()) {
        const item it = pending.pop();
        if (it.leaving) {
            state[it.leaving] = done;
            continue;
        }
        const term_cell d = deref(it.term);
        const term_cell *p = compound_cell(d);
        if (p == nullptr) continue;
        auto [where, fresh] = state.try_emplace(p, on_path);
        if (!fresh) {
            if (where->second == on_path) return true;
            continue;
        }
        pending.push({0, p});
        if (is_list(d)) {
            pending.push({p[1], nullptr});
            pending.push({p[0], nullptr});
        } else {
            for (uint32_t i = structure_arity(*p); i >= 1; --i) pending.push({p[i], nullptr});
        }
    }
    return false;
}

}  // namespace

int is_acyclic_term(term_cell t) { return ends_plainly(t) || !has_cycle(t) ? 1 : 0; }

// Brent's walk: a pair is marked at each power of two steps, and meeting the mark again means
// the tail has come back to it. A list without a cycle costs one compare per pair.
list_skip skip_list_pairs(term_cell l) {
    term_cell *at;
    term_cell v = deref_value(l, &at);
    const term_cell *mark = nullptr;
    uint64_t steps = 0, next_mark = 1;
    while (is_list(v)) {
        const term_cell *pair = list_pair(v);
        if (pair == mark) return {steps, v};
        if (++steps == next_mark) {
            mark = pair;
            next_mark *= 2;
        }
        v = deref_value(pair[1], &at);
    }
    return {steps, term_of(v, at)};
}

namespace {

// The ground walk. AttvarsGround: an attributed variable counts as ground, as the engine's own
// test has it; else it is the unbound variable it is, as for ground/1.
template <bool AttvarsGround>
int ground_walk(term_cell t) {
    work_stack<term_cell> pending;
    pending.push(t);
    cycle_budget budget;
    std::unique_ptr<visited_cells> visited;
    while (!pending.empty()) {
        term_cell *where;
        const term_cell w = deref_value(pending.pop(), &where);
        if (is_ref(w)) return 0;  // unbound variable
        if (is_attvar_header(w)) {
            if (AttvarsGround) continue;
            return 0;
        }
        if (is_atom(w) || is_int(w) || is_float_header(w)) continue;
        const term_cell *compound = is_list(w) ? list_pair(w) : where;
        if (!visited && budget.spent(compound, pending.size(), pending.size()))
            visited = std::make_unique<visited_cells>();
        if (visited && !visited->first_visit(compound)) continue;
        if (is_list(w)) {
            pending.push(list_pair(w)[1]);
            pending.push(list_pair(w)[0]);
            continue;
        }
        if (!is_functor_header(w)) return 0;
        for (uint32_t i = structure_arity(w); i >= 1; --i) pending.push(where[i]);
    }
    return 1;
}

}  // namespace

int is_ground_term(term_cell t) { return ground_walk<true>(t); }

int holds_no_variable(term_cell t) { return ground_walk<false>(t); }

namespace {

// Follows references as form (b) does, adding 4 bytes for every reference cell passed through.
term_cell deref_counting(term_cell t, term_cell **where, uint32_t *bytes) {
    *where = nullptr;
    while (is_ref(t)) {
        *where = cell_ptr(t);
        const term_cell v = **where;
        if (v == t) break;
        *bytes += 4;
        t = v;
    }
    return t;
}

}  // namespace

int32_t term_size(term_cell t) {
    uint32_t bytes = 0;  // wraps rather than overflows on shared subterms counted many times
    work_stack<term_cell> pending;
    pending.push(t);
    // Past the bound (a cycle, or much sharing) a compound met again counts as one link.
    cycle_budget budget;
    std::unique_ptr<visited_cells> visited;
    while (!pending.empty()) {
        term_cell *where;
        const term_cell w = deref_counting(pending.pop(), &where, &bytes);
        const bool compound = is_list(w) || is_functor_header(w) || is_attvar_header(w);
        const term_cell *cell = is_list(w) ? list_pair(w) : where;
        if (!visited && compound && budget.spent(cell, pending.size(), pending.size()))
            visited = std::make_unique<visited_cells>();
        if (visited && compound && !visited->first_visit(cell)) {
            bytes += 4;
            continue;
        }
        if (is_ref(w) || is_atom(w) || is_int(w)) {
            bytes += 4;
        } else if (is_float_header(w)) {
            bytes += 12;
        } else if (is_attvar_header(w)) {  // the header and its attribute cell, then the attributes
            bytes += 8;
            pending.push(where[1]);
        } else if (is_list(w)) {  // 4 for the pair's link to each element, then head and tail
            bytes += 4;
            pending.push(list_pair(w)[1]);
            pending.push(list_pair(w)[0]);
        } else if (is_functor_header(w)) {  // 8, then 4 and the size of each argument
            const uint32_t n = structure_arity(w);
            bytes += 8 + 4 * n;
            for (uint32_t i = n; i >= 1; --i) pending.push(where[i]);
        } else {
            std::fputs("term_size: illegal term\n", stdout);
        }
    }
    return static_cast<int32_t>(bytes);
}
