// Predicates of the real-valued error and the threshold search.
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/randomisation.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {
namespace body {

bool real_error_get(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.real_error(1)->get(r); });
}

bool real_error_add(Call &call) {
    call.real_error(1)->add(*call.real_error(2));
    return true;
}

bool real_error_update(Call &call) { return call.real_error(1)->update(call.ref(2), call.ref(3)); }

}  // namespace body
}  // namespace nodemetrics

// ---- The threshold search ----------------------------------------------------------------------

namespace nodemetrics {
namespace body {

bool nsplit_init(Call &call) {
    return call.nsplit(1)->init(call.as<StoredAttribute>(2), call.stat(3), call.stat(4), call.heuristic(5));
}

bool nsplit_nb_examples(Call &call) { return call.nsplit(1)->nb_examples(call.integer(2)); }

bool nsplit_add_example(Call &call) { return call.nsplit(1)->add_example(call.integer(2), call.ref(4)); }

bool nsplit_find_best_split(Call &call) {
    NSplit::Result r;
    if (!call.nsplit(1)->find_best_split(&r)) return false;
    const bool value = r.found ? gapic_bind_float(call.ref(3), r.value)
                               : gapic_bind_cell(call.ref(3), gapic_symbol_cell(g_atom_none));
    return gapic_bind_float(call.ref(2), r.threshold) && value && gapic_bind_int(call.ref(4), r.op);
}

}  // namespace body
}  // namespace nodemetrics

// ---- Randomisation -----------------------------------------------------------------------------

namespace nodemetrics {
namespace body {

bool randomisation_es_get_heur_significance(Call &call) {
    double p = 0;
    return call.as<RandomisationES>(1)->significance(call.real(2), &p) && gapic_bind_float(call.ref(3), p);
}

}  // namespace body
}  // namespace nodemetrics
