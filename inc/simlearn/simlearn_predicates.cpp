// The simlearn plug-in: the object type "simlearn_theory" and its foreign predicates.
//
// Argument 1 is always the model's handle. Arguments of the wrong kind are reported and the
// predicate fails; an index outside 0 .. dim-1 is reported and fails; finalising, retracting
// and predicting take only the newest position, and a refused call changes nothing.
#include <iostream>

#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "simlearn_predicates.h"

gapic_type GapicSimlearnTheoryType(
    "simlearn_theory",
    DefaultCreateCollectable<GapicNonExMutCollectable<SimlearnTheory, &GapicSimlearnTheoryType>>,
    InitCreateCollectable<GapicNonExMutCollectable<SimlearnTheory, &GapicSimlearnTheoryType>>);

namespace {

using theory_wrapper = GapicNonExMutCollectable<SimlearnTheory, &GapicSimlearnTheoryType>;

SimlearnTheory *theory_of(long handle, const char *who) {
    SimlearnTheory *t = HeapGetFromTerm<theory_wrapper>(handle);
    if (t == nullptr) std::cerr << who << " - arg 1: invalid c object ID " << std::endl;
    return t;
}

bool refuse(const char *who, int arg, const char *what, int value) {
    std::cerr << who << " - arg " << arg << ": " << what << ": " << value << std::endl;
    return false;
}

// An index argument that names a position of the model.
bool valid_index(const SimlearnTheory &t, const char *who, int arg, int i) {
    return t.validIndex(i) || refuse(who, arg, "index out of range", i);
}

// The theory of argument 1 and a kernel entry (i, j) of it from arguments 2 and 3, both valid
// indexes; nullptr (after a message where one is due) otherwise.
SimlearnTheory *kernel_entry(const char *who, int *i, int *j) {
    if (!gapic_get_int(gapic_arg(2), i) || !gapic_get_int(gapic_arg(3), j)) return nullptr;
    SimlearnTheory *t = theory_of(gapic_arg(1), who);
    if (t == nullptr || !valid_index(*t, who, 2, *i) || !valid_index(*t, who, 3, *j)) return nullptr;
    return t;
}

// The newest position, in use and not yet finalised: the only one finalise and retract take.
bool open_newest(const SimlearnTheory &t, const char *who, int arg, int i) {
    if (i != t.newest()) return refuse(who, arg, "not the newest element", i);
    if (!t.present[static_cast<size_t>(i)]) return refuse(who, arg, "element retracted", i);
    if (t.finalised[static_cast<size_t>(i)]) return refuse(who, arg, "element already finalised", i);
    return true;
}

bool bind_real(long t, SimlearnTheory::real v) { return gapic_bind_float(t, static_cast<double>(v)); }

// Whether binding the integer v to the term in t can succeed: checked before a change to the
// model, so that a call that fails on its result leaves the model as it was.
bool accepts_int(long t, int v) {
    const term_cell c = gapic_value(t);
    return is_unbound(c) || is_attvar_term(c) || c == make_int(v);
}

}  // namespace

extern "C" {

int gapic_module_init_inc_simlearn_simlearn(machine *) {
    std::cout << "simlearn test:\n[]\n" << std::flush;
    GAPICRegisterAllTypes();
    return 1;
}

int simlearn_theory_add_element(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_add_element);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long index = gapic_arg(3);
        double y;
        if (!gapic_get_float(gapic_arg(2), &y)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr) return false;
        const int next = t->freeSlots.empty() ? t->elementCount : t->freeSlots.back();
        if (!accepts_int(index, next)) return false;
        return gapic_bind_int(index, t->addElement(y));
    });
}

int simlearn_theory_store_kernel_value(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_store_kernel_value);
    return gapic_foreign_call(m, who, [] {
        double v;
        if (!gapic_get_float(gapic_arg(4), &v)) return false;
        int i, j;
        SimlearnTheory *t = kernel_entry(who, &i, &j);
        if (t == nullptr) return false;
        t->kernelAt(i, j) = v;
        return true;
    });
}

int simlearn_theory_get_kernel_value(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_get_kernel_value);
    return gapic_foreign_call(m, who, [] {
        int i, j;
        SimlearnTheory *t = kernel_entry(who, &i, &j);
        return t != nullptr && bind_real(gapic_arg(4), t->kernelAt(i, j));
    });
}

int simlearn_theory_finalize_add(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_finalize_add);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long result = gapic_arg(2);
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr) return false;
        if (t->dim == 0) {
            std::cerr << who << ": the model has no element" << std::endl;
            return false;
        }
        if (!open_newest(*t, who, 1, t->newest()) || !accepts_int(result, 1)) return false;
        SimlearnTheory::real s;
        if (!t->finalizeAdd(&s)) {
            std::cerr << who << ": element " << t->newest()
                      << " cannot be finalised: its pivot is " << static_cast<double>(s) << std::endl;
            return false;
        }
        return gapic_bind_int(result, 1);
    });
}

int simlearn_theory_retract_add(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_retract_add);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i) || !open_newest(*t, who, 2, i)) return false;
        t->retractAdd(i);
        return true;
    });
}

int simlearn_theory_max_predict(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_max_predict);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(3);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i)) return false;
        if (i != t->newest()) return refuse(who, 2, "not the newest element", i);
        return bind_real(out, t->maxPredict(i));
    });
}

int simlearn_theory_prob_predict(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_prob_predict);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(4);
        int i;
        double y;
        if (!gapic_get_int(gapic_arg(2), &i) || !gapic_get_float(gapic_arg(3), &y)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i)) return false;
        return gapic_bind_float(out, 0.0);
    });
}

int simlearn_theory_get_value(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_get_value);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(3);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i)) return false;
        return bind_real(out, t->targets[static_cast<size_t>(i)]);
    });
}

int simlearn_theory_is_active(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_is_active);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i)) return false;
        return t->present[static_cast<size_t>(i)] != 0;
    });
}

int simlearn_theory_get_dim(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_get_dim);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        SimlearnTheory *t = theory_of(h, who);
        return t != nullptr && gapic_bind_int(out, t->dim);
    });
}

int simlearn_theory_get_base_examples(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_get_base_examples);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !gapic_heap_room(2L * t->dim)) return false;
        term_cell list = nil_atom;
        for (int i = 0; i < t->dim; ++i) list = gapic_build_pair(make_int(i), list);
        return gapic_unify(list, gapic_ref(out));
    });
}

int simlearn_theory_del_element(machine *m) {
    static constexpr const char *who = GAPIC_WHO(simlearn_theory_del_element);
    return gapic_foreign_call(m, who, [] {
        const long h = gapic_arg(1);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        SimlearnTheory *t = theory_of(h, who);
        if (t == nullptr || !valid_index(*t, who, 2, i)) return false;
        std::cerr << "unsupported:  CSimlearnTheory::delElement\n";
        return true;
    });
}

}  // extern "C"

GAPIC_PLUGIN_ENTRY(simlearn, gapic_module_init_inc_simlearn_simlearn, SIMLEARN_PREDICATES)
