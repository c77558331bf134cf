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

// The foreign predicates, each once: name, arity and the forms of the arguments (Flowmatch: the
// distance object's handle; Term: any term, outputs included).
#define FLOWMATCH_PREDICATES(P)                                                        \
    /* (+Obj, +T1, +T2, ?D): D, a float, is the distance of T1 and T2. */              \
    P(prolog_flowmatch_compute_distance, 4, Flowmatch, Term, Term, Term)               \
    /* (+Obj, +T1, +T2, +Bound, ?R): R = exact(D). */                                  \
    P(prolog_flowmatch_approx_distance, 5, Flowmatch, Term, Term, Term, Term)

GAPIC_DECLARE_PREDICATES(FLOWMATCH_PREDICATES)
