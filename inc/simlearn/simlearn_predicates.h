// What the simlearn plug-in offers: the object type "simlearn_theory" (a SimlearnTheory in the
// bridge's heap, created by type name, empty; an initial term is ignored), its start-up
// predicate and its foreign predicates. Each predicate takes the machine of the call and
// returns 1 for success, 0 for failure.
#pragma once

#include "gapic/collectable.h"
#include "logicore/machine.h"
#include "simlearn_theory.h"

extern gapic_type GapicSimlearnTheoryType;

extern "C" {
int gapic_module_init_inc_simlearn_simlearn(machine *m);  // banner, then registers the type
int simlearn_theory_add_element(machine *m);        // (+T, +Y, ?Index)
int simlearn_theory_store_kernel_value(machine *m); // (+T, +I, +J, +V)
int simlearn_theory_get_kernel_value(machine *m);   // (+T, +I, +J, ?V)
int simlearn_theory_finalize_add(machine *m);       // (+T, ?1)
int simlearn_theory_retract_add(machine *m);        // (+T, +I)
int simlearn_theory_max_predict(machine *m);        // (+T, +I, ?V)
int simlearn_theory_prob_predict(machine *m);       // (+T, +I, +Y, ?0.0)
int simlearn_theory_get_value(machine *m);          // (+T, +I, ?Y)
int simlearn_theory_is_active(machine *m);          // (+T, +I)
int simlearn_theory_get_dim(machine *m);            // (+T, ?Dim)
int simlearn_theory_get_base_examples(machine *m);  // (+T, ?[Dim-1, ..., 0])
int simlearn_theory_del_element(machine *m);        // (+T, +I): unsupported, says so
}
