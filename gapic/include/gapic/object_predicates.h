// Foreign predicates through which logic programs create, register, delete, copy, print and
// inspect native objects of any registered type, and a few service predicates of the bridge.
// Each takes the machine of the call and returns 1 for success, 0 for failure.
#pragma once

#include "logicore/machine.h"

extern "C" {
int new_c_object(machine *m);                  // new_c_object(+Type, -Handle)
int register_c_object(machine *m);             // register_c_object(+Type, +Init, -Handle)
int delete_c_object(machine *m);               // delete_c_object(+Handle)
int copy_c_object(machine *m);                 // copy_c_object(+DestId, +SrcId)
int print_c_object(machine *m);                // print_c_object(+Handle)
int print_c_object_file(machine *m);           // print_c_object_file(+Handle, +Stream)
int make_c_object_persistent(machine *m);      // make_c_object_persistent(+Id)
int unmake_c_object_persistent(machine *m);    // unmake_c_object_persistent(+Id)
int gapic_list_heap(machine *m);               // gapic_list_heap
int gapic_get_heap(machine *m);                // gapic_get_heap(-[gapicgc(Id):Type, ...])
int gapic_heap_clear(machine *m);              // gapic_heap_clear
int gapic_list_types(machine *m);              // gapic_list_types
int gapic_get_heapsize(machine *m);            // gapic_get_heapsize(?Count)
int gapic_set_ctalking(machine *m);            // gapic_set_ctalking(+Flag)
int gapic_term_size(machine *m);               // gapic_term_size(+Term, ?Cells)
int gapic_test_parray_create(machine *m);      // gapic_test_parray_create(-Array)
int gapic_test_parray_add(machine *m);         // gapic_test_parray_add(+Array, +Term, ?Index)
}
