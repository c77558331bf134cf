// What the simlearn plug-in offers: the object type "simlearn_theory" (a SimlearnTheory in the
// bridge's heap, created by type name, empty; an initial term is ignored), its start-up
// predicate and its foreign predicates. Each predicate takes the machine of the call and
// returns 1 for success, 0 for failure.
#pragma once

#include "gapic/collectable.h"
#include "gapic/plugin_table.h"
#include "logicore/machine.h"
#include "simlearn_theory.h"

extern gapic_type GapicSimlearnTheoryType;

extern "C" {
int gapic_module_init_inc_simlearn_simlearn(machine *m);  // banner, then registers the type
}

// The foreign predicates, each once: X(name, arity).
#define SIMLEARN_PREDICATES(X) \
    X(simlearn_theory_add_element, 3) /* (+T, +Y, ?Index) */ \
    X(simlearn_theory_store_kernel_value, 4) /* (+T, +I, +J, +V) */ \
    X(simlearn_theory_get_kernel_value, 4) /* (+T, +I, +J, ?V) */ \
    X(simlearn_theory_finalize_add, 2) /* (+T, ?1) */ \
    X(simlearn_theory_retract_add, 2) /* (+T, +I) */ \
    X(simlearn_theory_max_predict, 3) /* (+T, +I, ?V) */ \
    X(simlearn_theory_prob_predict, 4) /* (+T, +I, +Y, ?0.0) */ \
    X(simlearn_theory_get_value, 3) /* (+T, +I, ?Y) */ \
    X(simlearn_theory_is_active, 2) /* (+T, +I) */ \
    X(simlearn_theory_get_dim, 2) /* (+T, ?Dim) */ \
    X(simlearn_theory_get_base_examples, 2) /* (+T, ?[Dim-1, ..., 0]) */ \
    X(simlearn_theory_del_element, 2) /* (+T, +I): unsupported, says so */

GAPIC_DECLARE_PREDICATES(SIMLEARN_PREDICATES)
