// The ground test and the size estimate of a term.
#include <cstdio>

#include "logicore/symbols.h"
#include "logicore/unify.h"

int is_ground_term(term_cell t) {
    for (;;) {
        term_cell *where;
        const term_cell w = deref_value(t, &where);
        if (is_ref(w)) return 0;  // unbound variable
        if (is_atom(w) || is_int(w) || is_float_header(w) || is_attvar_header(w)) return 1;
        if (is_list(w)) {
            const term_cell *pair = list_pair(w);
            if (!is_ground_term(pair[0])) return 0;
            t = pair[1];
            continue;
        }
        if (!is_functor_header(w)) return 0;
        const uint32_t n = structure_arity(w);
        if (n == 0) return 1;
        for (uint32_t i = 1; i < n; ++i)
            if (!is_ground_term(where[i])) return 0;
        t = where[n];
    }
}

namespace {

// Follows references as form (b) does, adding 4 bytes for every reference cell passed through.
term_cell deref_counting(term_cell t, term_cell **where, int32_t *bytes) {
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
    int32_t bytes = 0;
    for (;;) {
        term_cell *where;
        const term_cell w = deref_counting(t, &where, &bytes);
        if (is_ref(w) || is_atom(w) || is_int(w)) return bytes + 4;
        if (is_float_header(w)) return bytes + 12;
        if (is_attvar_header(w)) {  // the header and its attribute cell, then the attributes
            bytes += 8;
            t = where[1];
            continue;
        }
        if (is_list(w)) {
            const term_cell *pair = list_pair(w);
            bytes += 4 + term_size(pair[0]);
            t = pair[1];
            continue;
        }
        if (!is_functor_header(w)) {
            std::fputs("term_size: illegal term\n", stdout);
            return bytes;
        }
        const uint32_t n = structure_arity(w);
        bytes += 8;
        if (n == 0) return bytes;
        for (uint32_t i = 1; i < n; ++i) bytes += 4 + term_size(where[i]);
        bytes += 4;
        t = where[n];
    }
}
