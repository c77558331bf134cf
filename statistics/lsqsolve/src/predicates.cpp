// The lsqsolve plug-in: the heap type "lsqsolve" and its two foreign predicates, rows of one table
// read by the bridge's driver. Argument 1 is the model's handle; a handle of anything else is
// reported by the driver and the predicate fails.
#include "lsqsolve/predicates.h"

#include <cmath>
#include <sstream>
#include <string>

#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "lsqsolve/lsq_solve.h"

gapic_type LsqSolveType("lsqsolve", nullptr, InitCreateCollectable<LsqSolveCollectable>);

extern "C" int gapic_module_init_statistics_lsqsolve_lsqsolve(machine *) {
    GAPICRegisterAllTypes();
    return 1;
}

namespace lsqsolve {

namespace {

// The list [b0, ..., bp] of the model's coefficients, built on the heap.
bool coefficient_list(const Matrix &B, term_cell *list) {
    if (!gapic_heap_room(5L * B.rows)) return false;
    *list = nil_atom;
    for (int r = B.rows - 1; r >= 0; --r) *list = gapic_build_pair(gapic_build_float(B(r, 0)), *list);
    return true;
}

// A number as a message gives it, in six significant digits ("2e+40").
std::string number_text(double v) {
    if (!std::isfinite(v)) return gapic::non_finite_text(v);
    std::ostringstream text;
    text << v;
    return text.str();
}

}  // namespace

using gapic::Call;
using gapic::Term;

constexpr gapic::ArgForm Model = gapic::handle<LsqSolve>(&LsqSolveType);

GAPIC_DECLARE_BODIES(LSQSOLVE_PREDICATES)

namespace body {

bool lsqsolve_coeffs(Call &call) {
    LsqSolve *s = call.as<LsqSolve>(1);
    const Inversion fitted = s->fit();
    if (fitted.outcome == Inversion::NoPivot) return call.fail("the model has no examples");
    if (fitted.outcome == Inversion::BeyondSingle)
        return call.fail("the values are too large for the fit: eliminating coefficient " +
                         std::to_string(fitted.column) + " meets " + number_text(fitted.value) +
                         ", beyond single precision");
    // Finite values can still be too large for the normal equations; such a fit is not kept.
    for (int r = 0; r < s->B->rows; ++r) {
        const double b = (*s->B)(r, 0);
        if (std::isfinite(b)) continue;
        s->B.reset();
        return call.fail("the values are too large for the fit: coefficient " + std::to_string(r) + " is " +
                         gapic::non_finite_text(b));
    }
    term_cell list;
    return coefficient_list(*s->B, &list) && gapic_unify(list, gapic_ref(call.ref(2)));
}

bool lsqsolve_resvar(Call &call) {
    double r;
    if (!call.as<LsqSolve>(1)->rms_residual(&r)) return call.fail("no coefficients yet (call lsqsolve_coeffs/2 first)");
    // The squares are summed in single precision, which large residuals overflow.
    if (!std::isfinite(r))
        return call.fail("the residuals are too large: the sum of their squares is " + gapic::non_finite_text(r) +
                         " in single precision");
    const long out = call.ref(2);
    const term_cell v = gapic_value(out);
    if (!is_unbound(v) && !is_attvar_term(v) && !is_float_term(v)) {
        gapic_report_invalid_type();
        return false;
    }
    return gapic_bind_float(out, r);
}

}  // namespace body

GAPIC_PREDICATE_TABLE(LSQSOLVE_PREDICATES)

}  // namespace lsqsolve

GAPIC_PLUGIN_ENTRY(lsqsolve, gapic_module_init_statistics_lsqsolve_lsqsolve, LSQSOLVE_PREDICATES)
