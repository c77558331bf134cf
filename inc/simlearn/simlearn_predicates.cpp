// The simlearn plug-in: the object type "simlearn_theory" and its foreign predicates.
//
// Argument 1 is always the model's handle. Arguments of the wrong kind are reported and the
// predicate fails; an index outside 0 .. dim-1 is reported and fails; a target or kernel value
// that is not a finite number is refused; finalising, retracting and predicting take only the
// newest position, an add only once the newest is finalised or retracted, and a refused call
// changes nothing.
#include <iostream>
#include <sstream>
#include <string>

#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"
#include "simlearn_predicates.h"

gapic_type GapicSimlearnTheoryType(
    "simlearn_theory",
    DefaultCreateCollectable<GapicNonExMutCollectable<SimlearnTheory, &GapicSimlearnTheoryType>>,
    InitCreateCollectable<GapicNonExMutCollectable<SimlearnTheory, &GapicSimlearnTheoryType>>);

namespace simlearn {

using gapic::Call;
using gapic::Float;
using gapic::Int;
using gapic::Term;

constexpr gapic::ArgForm Theory = gapic::handle<SimlearnTheory>(&GapicSimlearnTheoryType);

GAPIC_DECLARE_BODIES(SIMLEARN_PREDICATES)

namespace {

SimlearnTheory &theory(const Call &call) { return *call.as<SimlearnTheory>(1); }

// The newest position, in use and not yet finalised: the only one finalise and retract take.
bool open_newest(const Call &call, int arg, int i) {
    const SimlearnTheory &t = theory(call);
    const std::string value = std::to_string(i);
    if (i != t.newest()) return call.bad_arg(arg, "not the newest element: " + value);
    if (!t.present[static_cast<size_t>(i)]) return call.bad_arg(arg, "element retracted: " + value);
    if (t.finalised[static_cast<size_t>(i)]) return call.bad_arg(arg, "element already finalised: " + value);
    return true;
}

// The kernel entry (i, j) of arguments 2 and 3, both valid indexes; nullptr after a message otherwise.
SimlearnTheory::real *kernel_entry(const Call &call) {
    SimlearnTheory &t = theory(call);
    if (!call.index_below(2, t.dim) || !call.index_below(3, t.dim)) return nullptr;
    return &t.kernelAt(call.integer(2), call.integer(3));
}

// Argument 2 as a valid index of the model.
bool valid_index(const Call &call) { return call.index_below(2, theory(call).dim); }

bool bind_real(long t, SimlearnTheory::real v) { return gapic_bind_float(t, static_cast<double>(v)); }

// Whether binding the integer v to the term in t can succeed: checked before a change to the
// model, so that a call that fails on its result leaves the model as it was.
bool accepts_int(long t, int v) {
    const term_cell c = gapic_value(t);
    return is_unbound(c) || is_attvar_term(c) || c == make_int(v);
}

}  // namespace

namespace body {

bool simlearn_theory_add_element(Call &call) {
    SimlearnTheory &t = theory(call);
    if (!call.finite(call.real(2), "the target")) return false;
    // The newest element must be finalised or retracted first: the inverse grows by the newest
    // position only, so an element left open would never enter it.
    if (t.dim > 0 && t.present[static_cast<size_t>(t.newest())] && !t.finalised[static_cast<size_t>(t.newest())])
        return call.fail("element " + std::to_string(t.newest()) + " is neither finalised nor retracted");
    const int next = t.freeSlots.empty() ? t.elementCount : t.freeSlots.back();
    if (!accepts_int(call.ref(3), next)) return false;
    return gapic_bind_int(call.ref(3), t.addElement(call.real(2)));
}

bool simlearn_theory_store_kernel_value(Call &call) {
    SimlearnTheory::real *entry = kernel_entry(call);
    if (entry == nullptr || !call.finite(call.real(4), "the kernel value")) return false;
    *entry = call.real(4);
    return true;
}

bool simlearn_theory_get_kernel_value(Call &call) {
    SimlearnTheory::real *entry = kernel_entry(call);
    return entry != nullptr && bind_real(call.ref(4), *entry);
}

bool simlearn_theory_finalize_add(Call &call) {
    SimlearnTheory &t = theory(call);
    if (t.dim == 0) return call.fail("the model has no element");
    if (!open_newest(call, 1, t.newest()) || !accepts_int(call.ref(2), 1)) return false;
    SimlearnTheory::real s;
    if (!t.finalizeAdd(&s)) {
        std::ostringstream why;
        why << "element " << t.newest() << " cannot be finalised: its pivot is " << static_cast<double>(s);
        return call.fail(why.str());
    }
    return gapic_bind_int(call.ref(2), 1);
}

bool simlearn_theory_retract_add(Call &call) {
    if (!valid_index(call) || !open_newest(call, 2, call.integer(2))) return false;
    theory(call).retractAdd(call.integer(2));
    return true;
}

bool simlearn_theory_max_predict(Call &call) {
    SimlearnTheory &t = theory(call);
    const int i = call.integer(2);
    if (!valid_index(call)) return false;
    if (i != t.newest()) return call.bad_arg(2, "not the newest element: " + std::to_string(i));
    // Finite kernel values can still give a sum beyond a double's range.
    const double v = static_cast<double>(t.maxPredict(i));
    return call.finite(v, "the prediction") && gapic_bind_float(call.ref(3), v);
}

bool simlearn_theory_prob_predict(Call &call) {
    return valid_index(call) && call.finite(call.real(3), "the target") && gapic_bind_float(call.ref(4), 0.0);
}

bool simlearn_theory_get_value(Call &call) {
    return valid_index(call) && bind_real(call.ref(3), theory(call).targets[static_cast<size_t>(call.integer(2))]);
}

bool simlearn_theory_is_active(Call &call) {
    return valid_index(call) && theory(call).present[static_cast<size_t>(call.integer(2))] != 0;
}

bool simlearn_theory_get_dim(Call &call) { return gapic_bind_int(call.ref(2), theory(call).dim); }

bool simlearn_theory_get_base_examples(Call &call) {
    const int dim = theory(call).dim;
    if (!gapic_heap_room(2L * dim)) return false;
    term_cell list = nil_atom;
    for (int i = 0; i < dim; ++i) list = gapic_build_pair(make_int(i), list);
    return gapic_unify(list, gapic_ref(call.ref(2)));
}

bool simlearn_theory_del_element(Call &call) {
    if (!valid_index(call)) return false;
    std::cerr << "unsupported:  CSimlearnTheory::delElement\n";
    return true;
}

}  // namespace body

GAPIC_PREDICATE_TABLE(SIMLEARN_PREDICATES)

}  // namespace simlearn

extern "C" int gapic_module_init_inc_simlearn_simlearn(machine *) {
    std::cout << "simlearn test:\n[]\n" << std::flush;
    GAPICRegisterAllTypes();
    return 1;
}

GAPIC_PLUGIN_ENTRY(simlearn, gapic_module_init_inc_simlearn_simlearn, SIMLEARN_PREDICATES)
