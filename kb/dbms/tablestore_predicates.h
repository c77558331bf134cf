// The foreign predicates of the table store and its start-up predicate, bound by name through
// $c_interface/4.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/machine.h"

extern "C" {
int gapic_module_init_kb_dbms_tablestore(machine* m);
}

// The foreign predicates, each once: name, arity and the forms of the arguments (Table: a table
// id of the registry; Slot: a record-file slot, 0 to 9; Int: an integer; Term: any term, read as
// it is; Out: an output, unified with the caller's term once the body succeeded). The ids of
// dbms_new_table/1 and dbms_load_arff_internal/2 stay Term: their bodies check the output
// before they add a table, so that a call whose output cannot match adds none.
#define TABLESTORE_PREDICATES(P)                                                             \
    P(dbms_new_table, 1, Term)                          /* (-Id) */                          \
    P(dbms_reset_table, 1, Table)                       /* (+Id) */                          \
    P(dbms_define_attribute, 4, Table, Term, Term, Int) /* (+Id, +Name, +Type, +Col) */      \
    P(dbms_expand_rows, 2, Table, Int)                  /* (+Id, +N) */                      \
    P(dbms_get_rows, 2, Table, Out)                     /* (+Id, -N) */                      \
    P(dbms_get, 4, Table, Int, Int, Out)                /* (+Id, +Row, +Col, ?Value) */      \
    P(dbms_get0, 3, Int, Int, Out)                      /* (+Row, +Col, ?Value), table 0 */  \
    P(dbms_set, 4, Table, Int, Int, Term)               /* (+Id, +Row, +Col, +Value) */      \
    P(dbms_get_tuple, 3, Table, Int, Out)               /* (+Id, +Row, ?List) */             \
    P(dbms_get_schema, 3, Table, Int, Out)              /* (+Id, +Mode, ?Schema) */          \
    P(dbms_print_table, 2, Table, Int)                  /* (+Id, +Width) */                  \
    P(dbms_load_arff_internal, 2, Term, Term)           /* (+File, -Id) */                   \
    P(bintable_load, 2, Slot, Term)                     /* (+Slot, +File) */                 \
    P(bintable_list, 1, Slot)                           /* (+Slot) */                        \
    P(bintable_nb_rows, 2, Slot, Out)                   /* (+Slot, -N) */                    \
    P(bintable_nb_cols, 2, Slot, Out)                   /* (+Slot, -N) */                    \
    P(bintable_sub_nb_cols, 3, Slot, Int, Out)          /* (+Slot, +Sub, -N) */              \
    P(bintable_sub_nb_rows, 4, Slot, Int, Int, Out)     /* (+Slot, +Sub, +Rec, -N) */        \
    P(bintable_int_attr, 4, Slot, Int, Int, Out)        /* (+Slot, +Rec, +Field, -V) */      \
    P(bintable_sub_int_attr, 6, Slot, Int, Int, Int, Int, Out)  /* (+Slot, +Sub, +Rec, +Row, +Field, -V) */ \
    P(bintable0_sub_nb_rows, 3, Int, Int, Out)          /* (+Sub, +Rec, -N), slot 0 */       \
    P(bintable0_int_attr, 3, Int, Int, Out)             /* (+Rec, +Field, -V), slot 0 */     \
    P(bintable0_sub_int_attr, 5, Int, Int, Int, Int, Out)  /* (+Sub, +Rec, +Row, +Field, -V), slot 0 */

GAPIC_DECLARE_PREDICATES(TABLESTORE_PREDICATES)
