// What the qrewrite plug-in offers the logic program: its start-up predicate, the two
// predicates that store a query and the seven that return it rewritten. Each predicate takes
// the machine of the call and returns 1 for success, 0 for failure.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/machine.h"

extern "C" {
int gapic_module_init_query_qrewrite_qrewrite(machine *m);
}

// The foreign predicates, each once: X(name, arity).
#define QREWRITE_PREDICATES(X) \
    /* (+Key, +Body): stores the query; its variables become '$CTVAR'(N). */ \
    X(qrewrite_set_query, 2) \
    /* (+Key, +[Fixed|Rest]): stores the query with a fixed prefix. */ \
    X(qrewrite_set_query_smart, 2) \
    /* (+Body, ?Out): Out is the stored query's body regrouped; Body is the one given when storing. */ \
    X(qrewrite_once, 2) \
    X(qrewrite_once_nr, 2) \
    X(qrewrite_cut, 2) \
    X(qrewrite_cut_nr, 2) \
    X(qrewrite_smart, 2) \
    X(qrewrite_smart_once, 2) \
    X(qrewrite_dummy, 2)

GAPIC_DECLARE_PREDICATES(QREWRITE_PREDICATES)
