// Predicates of the real-valued error and the threshold search.
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/randomisation.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {
namespace body {

bool real_error_get(Call &call) {
    return build_and_unify(call.ref(2), [&](long r) { return call.as<RealError>(1)->get(r); });
}

bool real_error_add(Call &call) {
    call.as<RealError>(1)->add(*call.as<RealError>(2));
    return true;
}

bool real_error_update(Call &call) { return call.as<RealError>(1)->update(call.ref(2), call.ref(3)); }

}  // namespace body
}  // namespace nodemetrics

// ---- The threshold search ----------------------------------------------------------------------

namespace nodemetrics {
namespace body {

bool nsplit_init(Call &call) {
    return call.as<NSplit>(1)->init(call.as<StoredAttribute>(2), call.as<ExdistrStatistic>(3), call.as<ExdistrStatistic>(4), call.as<ExsplitHeuristic>(5));
}

bool nsplit_nb_examples(Call &call) { return call.as<NSplit>(1)->nb_examples(call.integer(2)); }

bool nsplit_add_example(Call &call) { return call.as<NSplit>(1)->add_example(call.integer(2), call.ref(4)); }

// Calls f on each element of a proper list, walking the cells in place (no reference per
// element); false at the first element f refuses. Raises as list_elements for any other term.
template <class F>
bool each_element(long list, F f) {
    proper_list_length(list);
    for (term_cell c = gapic_value(list); is_list(c); c = deref(list_pair(c)[1]))
        if (!f(deref(list_pair(c)[0]))) return false;
    return true;
}

// nsplit_load_column(NSplit, Examples, Values): Examples a list of example numbers, Values a
// list of as many numbers, the attribute's value of each example.
bool nsplit_load_column(Call &call) {
    std::vector<int> examples;
    std::vector<double> values;
    const bool numbers = each_element(call.ref(2), [&](term_cell e) {
        if (!is_int(e)) return false;
        examples.push_back(static_cast<int>(int_value(e)));
        return true;
    });
    if (!numbers) return call.fail("argument 2 is no list of example numbers");
    const bool reals = each_element(call.ref(3), [&](term_cell v) {
        if (is_int(v))
            values.push_back(static_cast<double>(int_value(v)));
        else if (is_float_term(v))
            values.push_back(float_at(cell_ptr(v)));
        else
            return false;
        return true;
    });
    if (!reals) return call.fail("argument 3 is no list of numbers");
    return call.as<NSplit>(1)->load_column(examples, values);
}

bool nsplit_find_best_split(Call &call) {
    NSplit::Result r;
    if (!call.as<NSplit>(1)->find_best_split(&r)) return false;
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
