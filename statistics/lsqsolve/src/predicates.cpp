// The lsqsolve plug-in: the heap type "lsqsolve" and its two foreign predicates. Argument 1 is
// the model's handle; a handle of anything else is reported and the predicate fails.
#include "lsqsolve/predicates.h"

#include <iostream>

#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "lsqsolve/lsq_solve.h"

gapic_type LsqSolveType("lsqsolve", nullptr, InitCreateCollectable<LsqSolveCollectable>);

namespace {

LsqSolve *model_of(long handle, const char *who) {
    return gapic_handle_arg<LsqSolveCollectable>(who, 1, handle);
}

// The list [b0, ..., bp] of the model's coefficients, built on the heap.
bool coefficient_list(const Matrix &B, term_cell *list) {
    if (!gapic_heap_room(5L * B.rows)) return false;
    *list = nil_atom;
    for (int r = B.rows - 1; r >= 0; --r) *list = gapic_build_pair(gapic_build_float(B(r, 0)), *list);
    return true;
}

}  // namespace

extern "C" {

int gapic_module_init_statistics_lsqsolve_lsqsolve(machine *) {
    GAPICRegisterAllTypes();
    return 1;
}

int lsqsolve_coeffs(machine *m) {
    static constexpr const char *who = GAPIC_WHO(lsqsolve_coeffs);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        LsqSolve *s = model_of(h, who);
        if (s == nullptr) return false;
        if (!s->fit()) {
            std::cerr << who << ": the model has no examples" << std::endl;
            return false;
        }
        term_cell list;
        return coefficient_list(*s->B, &list) && gapic_unify(list, gapic_ref(out));
    });
}

int lsqsolve_resvar(machine *m) {
    static constexpr const char *who = GAPIC_WHO(lsqsolve_resvar);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        LsqSolve *s = model_of(h, who);
        if (s == nullptr) return false;
        double r;
        if (!s->rms_residual(&r)) {
            std::cerr << who << ": no coefficients yet (call lsqsolve_coeffs/2 first)" << std::endl;
            return false;
        }
        const term_cell v = gapic_value(out);
        if (!is_unbound(v) && !is_attvar_term(v) && !is_float_term(v)) {
            gapic_report_invalid_type();
            return false;
        }
        return gapic_bind_float(out, r);
    });
}

}  // extern "C"

GAPIC_PLUGIN_ENTRY(lsqsolve, gapic_module_init_statistics_lsqsolve_lsqsolve, LSQSOLVE_PREDICATES)
