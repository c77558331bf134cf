// The flowmatch plug-in: its object types, module symbols, start-up and foreign predicates.
#include <iostream>

#include "flowmatch_predicates.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"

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
GAPIC_atom_static method_atoms[] = {GAPIC_atom_static("hausdorff"), GAPIC_atom_static("link"),
                                    GAPIC_atom_static("surjection"),
                                    GAPIC_atom_static("fair_surjection"),
                                    GAPIC_atom_static("matching")};

PrologFlowmatch *flowmatch_of(long handle, const char *who) {
    PrologFlowmatch *f = HeapGetFromTerm<GapicPrologFlowmatch>(handle);
    if (f == nullptr) std::cerr << who << " - arg 1: invalid c object ID " << std::endl;
    return f;
}

}  // namespace

term_cell flowmatch_exact_functor() {
    return exact_functor.symbol != nullptr ? exact_functor.cell() : functor_header_cell(0, 1, "exact");
}

extern "C" {

int gapic_module_init_flowmatch_flowmatch(machine *) {
    std::cout << "init Flowmatch:\n[]\n" << std::flush;
    exact_functor.doInitialize();
    for (GAPIC_atom_static &a : method_atoms) a.doInitialize();
    GAPICRegisterAllTypes();
    return 1;
}

int prolog_flowmatch_compute_distance(machine *m) {
    static constexpr const char *who = GAPIC_WHO(prolog_flowmatch_compute_distance);
    return gapic_foreign_call(m, who, [] {
        const long obj = gapic_arg(1);
        const long t1 = gapic_arg(2);
        const long t2 = gapic_arg(3);
        const long out = gapic_arg(4);
        PrologFlowmatch *f = flowmatch_of(obj, who);
        double d;
        return f != nullptr && f->computeDistance(t1, t2, &d) && gapic_bind_float(out, d);
    });
}

int prolog_flowmatch_approx_distance(machine *m) {
    static constexpr const char *who = GAPIC_WHO(prolog_flowmatch_approx_distance);
    return gapic_foreign_call(m, who, [] {
        const long obj = gapic_arg(1);
        const long t1 = gapic_arg(2);
        const long t2 = gapic_arg(3);
        const long bound = gapic_arg(4);
        const long out = gapic_arg(5);
        PrologFlowmatch *f = flowmatch_of(obj, who);
        return f != nullptr && f->approxDistance(t1, t2, bound, out);
    });
}

}  // extern "C"

GAPIC_PLUGIN_ENTRY(flowmatch, gapic_module_init_flowmatch_flowmatch, FLOWMATCH_PREDICATES)
