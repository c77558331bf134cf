// Argument binding and term building shared by the built-in functions.
#include "services/builtin_args.h"

#include <cstdio>

#include "logicore/heap_gc.h"

// An unbound argument is bound to value directly, which always succeeds; a bound one goes through
// full unification, whose 1 or 0 is returned.
int bind_or_unify(machine *m, term_cell arg, term_cell value) {
    const term_cell d = deref(arg);
    if (is_unbound(d)) {
        bind_variable(m, cell_ptr(d), value);
        return 1;
    }
    return unify_terms(d, value, m);
}

// The float takes three cells starting at H, header included, and no room check is made here, so
// callers ask heap_room first.
term_cell push_float(machine *m, double value) {
    term_cell *header = m->H;
    store_float(header, value);
    m->H += 3;
    return make_ref(header);
}

// Reads the same operand bytes as builtin_arg, at 3 + k; for example, operands naming registers 2,
// 5 and 1 give 5, so A1 to A5 survive a collection.
int live_registers(machine *m, int arity) {
    int live = 0;
    for (int k = 1; k <= arity; ++k) {
        const int r = reinterpret_cast<const uint8_t *>(m->saved_P)[3 + k];
        if (r > live) live = r;
    }
    return live;
}

bool heap_room(machine *m, int arity, int64_t cells, const char *who) {
    // Room already below the limit skips the register scan and any collection.
    if (cells <= m->heap_limit - m->H) return true;
    return heap_room_keeping(m, live_registers(m, arity), cells, who);
}

bool heap_room_keeping(machine *m, int live, int64_t cells, const char *who) {
    // Checked again so a direct caller also gets the fast path; the message is printed only when
    // quiet_flag is off.
    if (cells <= m->heap_limit - m->H) return true;
    if (heap_ensure_free(m, live, cells)) return true;
    if (!quiet_flag)
        std::fprintf(stderr, "%s: not enough heap (%lld cells needed)\n", who, static_cast<long long>(cells));
    return false;
}
