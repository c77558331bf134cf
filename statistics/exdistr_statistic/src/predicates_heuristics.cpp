// Predicates of the heuristics, stop criteria and model information.
#include "nodemetrics/heap_objects.h"
#include "nodemetrics/module_symbols.h"
#include "nodemetrics/nominal_heuristics.h"
#include "predicate_table.h"
#include "terms.h"

namespace nodemetrics {
namespace body {

bool exsplit_heuristic_calculate(Call &call) {
    // Argument 4 is the integer passed as calculate's third parameter; the predicate succeeds
    // exactly when calculate returns true.
    return call.as<ExsplitHeuristic>(1)->calculate(call.as<ExdistrStatistic>(2), call.as<ExdistrStatistic>(3), call.integer(4));
}

// The value when the last test was acceptable, else none.
bool exsplit_heuristic_get_value(Call &call) {
    ExsplitHeuristic *h = call.as<ExsplitHeuristic>(1);
    // acceptable and value are left by the last computation; RandomisationESH::compute clears
    // acceptable first, so a rejected or failed test reads as none.
    if (h->acceptable) return gapic_bind_float(call.ref(2), h->value);
    return gapic_bind_cell(call.ref(2), gapic_symbol_cell(g_atom_none));
}

bool exsplit_heuristic_global_accept(Call &call) {
    // out starts at 0, so argument 3 is bound to 0 unless global_accept writes it; global_accept's
    // own result does not decide success.
    int out = 0;
    call.as<ExsplitHeuristic>(1)->global_accept(call.ref(2), &out);
    return gapic_bind_int(call.ref(3), out);
}

bool exsplit_heuristic_set_nb_queries(Call &call) {
    // RandomisationESH::compute copies this count into its wrapped heuristic and, in local mode,
    // divides its significance by it: 0.05 with 10 queries accepts only p at most 0.005.
    call.as<ExsplitHeuristic>(1)->nb_queries = call.integer(2);
    return true;
}

bool exsplit_heuristic_announce_query2attr(Call &call) {
    // Arguments 2 and 3 are integers and 4 and 5 statistics; announce_querytype takes the same
    // order.
    return call.as<ExsplitHeuristic>(1)->announce_query2attr(call.integer(2), call.integer(3), call.as<ExdistrStatistic>(4), call.as<ExdistrStatistic>(5));
}

bool exsplit_heuristic_announce_querytype(Call &call) {
    return call.as<ExsplitHeuristic>(1)->announce_querytype(call.integer(2), call.integer(3), call.as<ExdistrStatistic>(4), call.as<ExdistrStatistic>(5));
}

bool exsplit_heuristic_announce_regrvalues(Call &call) {
    // Here arguments 4 to 6 are reals and the statistics move to 7 and 8.
    return call.as<ExsplitHeuristic>(1)->announce_regrvalues(call.integer(2), call.integer(3), call.real(4), call.real(5),
                                                  call.real(6), call.as<ExdistrStatistic>(7), call.as<ExdistrStatistic>(8));
}

bool exsplit_heuristic_announce_example_ids(Call &call) {
    return call.as<ExsplitHeuristic>(1)->announce_example_ids(call.ref(2), call.as<ExdistrStatistic>(3));
}

bool exsplit_heuristic_announce_best_test(Call &call) { return call.as<ExsplitHeuristic>(1)->announce_best_test(); }

// The same announcements on the regression heuristic with its own names.
bool esh_slr_regression_announce_query2attr(Call &call) { return exsplit_heuristic_announce_query2attr(call); }
// Each forwards the same Call, so argument positions and the object in argument 1 follow the
// exsplit_heuristic predicates exactly.
bool esh_slr_regression_announce_querytype(Call &call) { return exsplit_heuristic_announce_querytype(call); }
bool esh_slr_regression_announce_regrvalues(Call &call) { return exsplit_heuristic_announce_regrvalues(call); }
bool esh_slr_regression_announce_example_ids(Call &call) { return exsplit_heuristic_announce_example_ids(call); }
bool esh_slr_regression_announce_best_test(Call &call) { return exsplit_heuristic_announce_best_test(call); }

bool chi_esh_set_gini_splitting(Call &call) {
    // The flag setters store argument 2 as given, with no range check.
    call.as<ChiESH>(1)->gini_splitting = call.integer(2);
    return true;
}

bool chi_esh_set_gainratio_splitting(Call &call) {
    call.as<ChiESH>(1)->gainratio_splitting = call.integer(2);
    return true;
}

bool chi_esh_set_chi_stop_criterion(Call &call) {
    call.as<ChiESH>(1)->stop_criterion = call.integer(2);
    return true;
}

bool mdl_esh_set_mdl_stop_criterion(Call &call) {
    call.as<MdlESH>(1)->mdl_stop_criterion = call.integer(2);
    return true;
}

bool mdl_esh_set_gini_splitting(Call &call) {
    call.as<MdlESH>(1)->gini_splitting = call.integer(2);
    return true;
}

bool mdl_esh_set_gainratio_splitting(Call &call) {
    call.as<MdlESH>(1)->gainratio_splitting = call.integer(2);
    return true;
}

bool mdl_esh_set_mdl_criterion(Call &call) {
    call.as<MdlESH>(1)->mdl_criterion = call.integer(2);
    return true;
}

bool mdl_esh_set_dl_leaf(Call &call) {
    // A NaN or infinite length fails the call before dl_leaf changes; mdl_esh_get_dl_leaf reads
    // the field back as it is.
    if (!call.finite(call.real(2), "the description length of a leaf")) return false;
    call.as<MdlESH>(1)->dl_leaf = call.real(2);
    return true;
}

bool mdl_esh_get_dl_leaf(Call &call) { return gapic_bind_float(call.ref(2), call.as<MdlESH>(1)->dl_leaf); }

// Succeeds exactly when the stop criterion's stop returns true for the statistic in argument 2.
bool esc_stop_crit(Call &call) { return call.as<ExdistrStopCrit>(1)->stop(call.as<ExdistrStatistic>(2)); }

bool mic_get_info(Call &call) {
    // describe receives argument 2's statistic and a reference r to write its description through;
    // build_and_unify relates the result to argument 3.
    return build_and_unify(call.ref(3), [&](long r) { return call.as<MICompound>(1)->describe(call.as<ExdistrStatistic>(2), r); });
}

}  // namespace body
}  // namespace nodemetrics
