// The ground test and the size estimate of a term, walked with an explicit stack so that terms
// of any depth are measured without native recursion.
#include <cstdio>

#include "core/work_stack.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"

int is_ground_term(term_cell t) {
    work_stack<term_cell> pending;
    pending.push(t);
    while (!pending.empty()) {
        term_cell *where;
        const term_cell w = deref_value(pending.pop(), &where);
        if (is_ref(w)) return 0;  // unbound variable
        if (is_atom(w) || is_int(w) || is_float_header(w) || is_attvar_header(w)) continue;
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
    while (!pending.empty()) {
        term_cell *where;
        const term_cell w = deref_counting(pending.pop(), &where, &bytes);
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
