// The foreign predicates of the table store and its start-up predicate, bound by name through
// $c_interface/4.
#pragma once

#include "gapic/plugin_table.h"
#include "logicore/machine.h"

extern "C" {
int gapic_module_init_kb_dbms_tablestore(machine* m);
}

// The foreign predicates, each once: X(name, arity).
#define TABLESTORE_PREDICATES(X) \
    X(dbms_new_table, 1) /* dbms_new_table(-Id) */ \
    X(dbms_reset_table, 1) /* dbms_reset_table(+Id) */ \
    X(dbms_define_attribute, 4) /* dbms_define_attribute(+Id, +Name, +Type, +Col) */ \
    X(dbms_expand_rows, 2) /* dbms_expand_rows(+Id, +N) */ \
    X(dbms_get_rows, 2) /* dbms_get_rows(+Id, -N) */ \
    X(dbms_get, 4) /* dbms_get(+Id, +Row, +Col, ?Value) */ \
    X(dbms_get0, 3) /* dbms_get0(+Row, +Col, ?Value), on table 0 */ \
    X(dbms_set, 4) /* dbms_set(+Id, +Row, +Col, +Value) */ \
    X(dbms_get_tuple, 3) /* dbms_get_tuple(+Id, +Row, ?List) */ \
    X(dbms_get_schema, 3) /* dbms_get_schema(+Id, +Mode, ?Schema) */ \
    X(dbms_print_table, 2) /* dbms_print_table(+Id, +Width) */ \
    X(dbms_load_arff_internal, 2) /* dbms_load_arff_internal(+File, -Id) */ \
    X(bintable_load, 2) /* bintable_load(+Slot, +File) */ \
    X(bintable_list, 1) /* bintable_list(+Slot) */ \
    X(bintable_nb_rows, 2) /* bintable_nb_rows(+Slot, -N) */ \
    X(bintable_nb_cols, 2) /* bintable_nb_cols(+Slot, -N) */ \
    X(bintable_sub_nb_cols, 3) /* bintable_sub_nb_cols(+Slot, +Sub, -N) */ \
    X(bintable_sub_nb_rows, 4) /* bintable_sub_nb_rows(+Slot, +Sub, +Rec, -N) */ \
    X(bintable_int_attr, 4) /* bintable_int_attr(+Slot, +Rec, +Field, -V) */ \
    X(bintable_sub_int_attr, 6) /* bintable_sub_int_attr(+Slot, +Sub, +Rec, +Row, +Field, -V) */ \
    X(bintable0_sub_nb_rows, 3) /* bintable0_sub_nb_rows(+Sub, +Rec, -N), on slot 0 */ \
    X(bintable0_int_attr, 3) /* bintable0_int_attr(+Rec, +Field, -V), on slot 0 */ \
    X(bintable0_sub_int_attr, 5) /* bintable0_sub_int_attr(+Sub, +Rec, +Row, +Field, -V), on slot 0 */

GAPIC_DECLARE_PREDICATES(TABLESTORE_PREDICATES)
