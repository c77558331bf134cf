// What the flowmatch plug-in offers the logic program: the distance types of
// prolog_flowmatch.h, its start-up predicate and its two distance predicates. Each predicate
// takes the machine of the call and returns 1 for success, 0 for failure. The min-cost
// max-flow network of flow_network.h is exported for native callers.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/machine.h"
#include "prolog_flowmatch.h"

extern "C" {
// Banner, the module's symbols, then the types are registered.
int gapic_module_init_flowmatch_flowmatch(machine *m);
}

// The foreign predicates, each once: X(name, arity).
#define FLOWMATCH_PREDICATES(X) \
    /* Banner, the module's symbols, then the types are registered. */ \
    /* (+Obj, +T1, +T2, ?D): D, a float, is the distance of T1 and T2. */ \
    X(prolog_flowmatch_compute_distance, 4) \
    /* (+Obj, +T1, +T2, +Bound, ?R): R = exact(D). */ \
    X(prolog_flowmatch_approx_distance, 5)

GAPIC_DECLARE_PREDICATES(FLOWMATCH_PREDICATES)
