// What the qrewrite plug-in offers the logic program: its start-up predicate, the two
// predicates that store a query and the seven that return it rewritten. Each predicate takes
// the machine of the call and returns 1 for success, 0 for failure.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/machine.h"

extern "C" {
int gapic_module_init_query_qrewrite_qrewrite(machine *m);
}

// The foreign predicates, each once: name, arity and the forms of the arguments (Term: any term,
// read as it is; the bodies refuse cyclic ones).
#define QREWRITE_PREDICATES(P) \
    /* (+Key, +Body): stores the query; its variables become '$CTVAR'(N). */ \
    P(qrewrite_set_query, 2, Term, Term) \
    /* (+Key, +[Fixed|Rest]): stores the query with a fixed prefix. */ \
    P(qrewrite_set_query_smart, 2, Term, Term) \
    /* (+Body, ?Out): Out is the stored query's body regrouped; Body is the one given when storing. */ \
    P(qrewrite_once, 2, Term, Term) \
    P(qrewrite_once_nr, 2, Term, Term) \
    P(qrewrite_cut, 2, Term, Term) \
    P(qrewrite_cut_nr, 2, Term, Term) \
    P(qrewrite_smart, 2, Term, Term) \
    P(qrewrite_smart_once, 2, Term, Term) \
    P(qrewrite_dummy, 2, Term, Term)

GAPIC_DECLARE_PREDICATES(QREWRITE_PREDICATES)
