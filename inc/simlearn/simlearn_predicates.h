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

// The foreign predicates, each once: name, arity and the forms of the arguments (Theory: the
// model's handle; Int, Float: argument readers; Term: any term, outputs included).
#define SIMLEARN_PREDICATES(P)                                                            \
    P(simlearn_theory_add_element, 3, Theory, Float, Term)       /* (+T, +Y, ?Index) */    \
    P(simlearn_theory_store_kernel_value, 4, Theory, Int, Int, Float) /* (+T, +I, +J, +V) */ \
    P(simlearn_theory_get_kernel_value, 4, Theory, Int, Int, Term) /* (+T, +I, +J, ?V) */ \
    P(simlearn_theory_finalize_add, 2, Theory, Term)             /* (+T, ?1) */            \
    P(simlearn_theory_retract_add, 2, Theory, Int)               /* (+T, +I) */            \
    P(simlearn_theory_max_predict, 3, Theory, Int, Term)         /* (+T, +I, ?V) */        \
    P(simlearn_theory_prob_predict, 4, Theory, Int, Float, Term) /* (+T, +I, +Y, ?0.0) */  \
    P(simlearn_theory_get_value, 3, Theory, Int, Term)           /* (+T, +I, ?Y) */        \
    P(simlearn_theory_is_active, 2, Theory, Int)                 /* (+T, +I) */            \
    P(simlearn_theory_get_dim, 2, Theory, Term)                  /* (+T, ?Dim) */          \
    P(simlearn_theory_get_base_examples, 2, Theory, Term)        /* (+T, ?[Dim-1, ..., 0]) */ \
    P(simlearn_theory_del_element, 2, Theory, Int)               /* (+T, +I): unsupported, says so */

GAPIC_DECLARE_PREDICATES(SIMLEARN_PREDICATES)
