// Argument binding and term building shared by the built-in functions.
#include "services/builtin_args.h"

#include <cstdio>

void bind_variable(machine *m, term_cell var, term_cell value) {
    term_cell *cell = cell_ptr(var);
    if (cell < m->HB) {
        trail_ensure_room(m);
        trail_plain(m, cell);
    }
    *cell = value;
}

int bind_or_unify(machine *m, term_cell arg, term_cell value) {
    const term_cell d = deref(arg);
    if (is_unbound(d)) {
        bind_variable(m, d, value);
        return 1;
    }
    return unify_terms(d, value, m);
}

term_cell push_float(machine *m, double value) {
    term_cell *header = m->H;
    store_float(header, value);
    m->H += 3;
    return make_ref(header);
}

bool heap_room(machine *m, int live, int64_t cells, const char *who) {
    (void)live;  // the registers a collection would keep
    if (cells <= m->heap_limit - m->H) return true;
    std::fprintf(stderr, "%s: not enough heap (%lld cells needed)\n", who,
                 static_cast<long long>(cells));
    return false;
}
