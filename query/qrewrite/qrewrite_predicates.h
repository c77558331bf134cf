// What the qrewrite plug-in offers the logic program: its start-up predicate, the two
// predicates that store a query and the seven that return it rewritten. Each predicate takes
// the machine of the call and returns 1 for success, 0 for failure.
#pragma once

#include "logicore/machine.h"

extern "C" {
int gapic_module_init_query_qrewrite_qrewrite(machine *m);
// (+Key, +Body): stores the query; its variables become '$CTVAR'(N).
int qrewrite_set_query(machine *m);
// (+Key, +[Fixed|Rest]): stores the query with a fixed prefix.
int qrewrite_set_query_smart(machine *m);
// (+Body, ?Out): Out is the stored query's body regrouped; Body is the one given when storing.
int qrewrite_once(machine *m);
int qrewrite_once_nr(machine *m);
int qrewrite_cut(machine *m);
int qrewrite_cut_nr(machine *m);
int qrewrite_smart(machine *m);
int qrewrite_smart_once(machine *m);
int qrewrite_dummy(machine *m);
}
