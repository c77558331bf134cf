// The foreign predicates of the table store and its start-up predicate, bound by name through
// $c_interface/4.
#pragma once

#include "logicore/machine.h"

extern "C" {
int gapic_module_init_kb_dbms_tablestore(machine* m);

int dbms_new_table(machine* m);           // dbms_new_table(-Id)
int dbms_reset_table(machine* m);         // dbms_reset_table(+Id)
int dbms_define_attribute(machine* m);    // dbms_define_attribute(+Id, +Name, +Type, +Col)
int dbms_expand_rows(machine* m);         // dbms_expand_rows(+Id, +N)
int dbms_get_rows(machine* m);            // dbms_get_rows(+Id, -N)
int dbms_get(machine* m);                 // dbms_get(+Id, +Row, +Col, ?Value)
int dbms_get0(machine* m);                // dbms_get0(+Row, +Col, ?Value), on table 0
int dbms_set(machine* m);                 // dbms_set(+Id, +Row, +Col, +Value)
int dbms_get_tuple(machine* m);           // dbms_get_tuple(+Id, +Row, ?List)
int dbms_get_schema(machine* m);          // dbms_get_schema(+Id, +Mode, ?Schema)
int dbms_print_table(machine* m);         // dbms_print_table(+Id, +Width)
int dbms_load_arff_internal(machine* m);  // dbms_load_arff_internal(+File, -Id)

int bintable_load(machine* m);            // bintable_load(+Slot, +File)
int bintable_list(machine* m);            // bintable_list(+Slot)
int bintable_nb_rows(machine* m);         // bintable_nb_rows(+Slot, -N)
int bintable_nb_cols(machine* m);         // bintable_nb_cols(+Slot, -N)
int bintable_sub_nb_cols(machine* m);     // bintable_sub_nb_cols(+Slot, +Sub, -N)
int bintable_sub_nb_rows(machine* m);     // bintable_sub_nb_rows(+Slot, +Sub, +Rec, -N)
int bintable_int_attr(machine* m);        // bintable_int_attr(+Slot, +Rec, +Field, -V)
int bintable_sub_int_attr(machine* m);    // bintable_sub_int_attr(+Slot, +Sub, +Rec, +Row, +Field, -V)
int bintable0_sub_nb_rows(machine* m);    // bintable0_sub_nb_rows(+Sub, +Rec, -N), on slot 0
int bintable0_int_attr(machine* m);       // bintable0_int_attr(+Rec, +Field, -V), on slot 0
int bintable0_sub_int_attr(machine* m);   // bintable0_sub_int_attr(+Sub, +Rec, +Row, +Field, -V), on slot 0
}
