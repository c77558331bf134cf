// The flowmatch plug-in: its object types, module symbols, start-up and foreign predicates.
#include <iostream>

#include "flowmatch_predicates.h"
#include "gapic/predicate_table.h"
#include "gapic/module_init.h"

// The two abstract types get no creator; exact_predicate_flowmatch passes its creator in the third
// slot instead of the second.
gapic_type GapicPrologFlowmatchType("flowmatch", nullptr, nullptr, gapic_type::Abstract);
gapic_type GapicExactPrologFlowmatchType("exact_flowmatch", nullptr, nullptr, gapic_type::Abstract);
gapic_type GapicIntPrologFlowmatchType("int_flowmatch",
                                       DefaultCreateCollectable<GapicIntPrologFlowmatch>, nullptr);
gapic_type GapicFloatPrologFlowmatchType("float_flowmatch",
                                         DefaultCreateCollectable<GapicFloatPrologFlowmatch>, nullptr);
gapic_type GapicExactPredicateFlowmatchType("exact_predicate_flowmatch", nullptr,
                                            InitCreateCollectable<GapicExactPredicateFlowmatch>);

namespace {

// Module symbols: the functor of approximations and the names of the point-set methods.
GAPIC_functor_static exact_functor("exact", 1);
// These atoms are interned only when the module's init runs.
GAPIC_atom_static method_atoms[] = {GAPIC_atom_static("hausdorff"), GAPIC_atom_static("link"),
                                    GAPIC_atom_static("surjection"),
                                    GAPIC_atom_static("fair_surjection"),
                                    GAPIC_atom_static("matching")};

}  // namespace

// If the module init has not run yet, the symbol is null and exact/1 is looked up directly
// instead.
term_cell flowmatch_exact_functor() {
    return exact_functor.symbol != nullptr ? exact_functor.cell() : functor_header_cell(0, 1, "exact");
}

extern "C" {

// The banner is printed and the symbols are initialised before the types are registered; 1 reports
// success.
int gapic_module_init_flowmatch_flowmatch(machine *) {
    std::cout << "init Flowmatch:\n[]\n" << std::flush;
    exact_functor.doInitialize();
    for (GAPIC_atom_static &a : method_atoms) a.doInitialize();
    GAPICRegisterAllTypes();
    return 1;
}

}  // extern "C"

namespace flowmatch {

using gapic::Call;
using gapic::Term;

// Argument forms named Flowmatch read a handle of GapicPrologFlowmatchType.
constexpr gapic::ArgForm Flowmatch = gapic::handle<PrologFlowmatch>(&GapicPrologFlowmatchType);

// The predicate list is expanded once for the bodies here and once for the table below, so it is
// the single source for both.
GAPIC_DECLARE_BODIES(FLOWMATCH_PREDICATES)

namespace body {

// When computeDistance fails, the && stops before anything is bound to argument 4.
bool prolog_flowmatch_compute_distance(Call &call) {
    double d;
    return call.as<PrologFlowmatch>(1)->computeDistance(call.ref(2), call.ref(3), &d) &&
           gapic_bind_float(call.ref(4), d);
}

// The bound and the result term go straight to approxDistance, which does its own binding.
bool prolog_flowmatch_approx_distance(Call &call) {
    return call.as<PrologFlowmatch>(1)->approxDistance(call.ref(2), call.ref(3), call.ref(4), call.ref(5));
}

}  // namespace body

GAPIC_PREDICATE_TABLE(FLOWMATCH_PREDICATES)

}  // namespace flowmatch

// The plug-in entry pairs the module init with the predicate table.
GAPIC_PLUGIN_ENTRY(flowmatch, gapic_module_init_flowmatch_flowmatch, FLOWMATCH_PREDICATES)
