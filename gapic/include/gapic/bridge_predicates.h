// The bridge's foreign predicates, each once: X(name, arity). use_plugin(bridge) binds them all
// through the entry gapic_plugin_bridge/2; GAPIC_WHO(name) is the "name/arity" a function runs
// under.
#pragma once

#include "gapic/plugin_table.h"

#define GAPIC_BRIDGE_PREDICATES(X) \
    X(acc_concat_atom_array, 2) \
    X(append_directory, 2) \
    X(atom_array_pushback, 2) \
    X(concat_atom_array, 3) \
    X(copy_c_object, 2) \
    X(ctimers_del_timer, 2) \
    X(ctimers_end_calibration, 2) \
    X(ctimers_expand_to, 2) \
    X(ctimers_get_timer_info, 4) \
    X(ctimers_get_timers_data, 2) \
    X(ctimers_new_timer, 2) \
    X(ctimers_print_timer, 2) \
    X(ctimers_reset_timer, 2) \
    X(ctimers_reset_timers, 1) \
    X(ctimers_select_timer, 2) \
    X(ctimers_set_timer_name, 3) \
    X(ctimers_start_calibration, 2) \
    X(delete_c_object, 1) \
    X(float_array_add_value, 3) \
    X(float_array_expand_to, 2) \
    X(float_array_get, 3) \
    X(float_array_get_size, 2) \
    X(float_array_pushback, 2) \
    X(float_array_remove_all, 1) \
    X(float_array_set, 3) \
    X(float_array_set_list, 2) \
    X(gapic_delayed_initialization, 0) \
    X(gapic_get_date, 1) \
    X(gapic_get_heap, 1) \
    X(gapic_get_heapsize, 1) \
    X(gapic_get_memusage, 1) \
    X(gapic_get_pid, 1) \
    X(gapic_get_random_time, 1) \
    X(gapic_get_runtime, 3) \
    X(gapic_heap_clear, 0) \
    X(gapic_init_timers, 1) \
    X(gapic_list_heap, 0) \
    X(gapic_list_types, 0) \
    X(gapic_mmap_get_length, 2) \
    X(gapic_module_init_gapic_db, 0) \
    X(gapic_print_tab, 2) \
    X(gapic_select_timer, 1) \
    X(gapic_set_ctalking, 1) \
    X(gapic_show_progress, 2) \
    X(gapic_system_exit, 0) \
    X(gapic_term_size, 2) \
    X(gapic_test_parray_add, 3) \
    X(gapic_test_parray_create, 1) \
    X(int_array_add_value, 3) \
    X(int_array_expand_to, 2) \
    X(int_array_get, 3) \
    X(int_array_get_size, 2) \
    X(int_array_pushback, 2) \
    X(int_array_remove_all, 1) \
    X(int_array_set, 3) \
    X(int_array_set_list, 2) \
    X(make_c_object_persistent, 1) \
    X(new_c_object, 2) \
    X(print_c_object, 1) \
    X(print_c_object_file, 2) \
    X(register_c_object, 3) \
    X(try_mkdir, 1) \
    X(unmake_c_object_persistent, 1) \
    X(user_timer_add, 2) \
    X(user_timer_list, 0) \
    X(user_timer_select, 1) \
    X(weighted_atom_array_pushback, 2) \
    X(weighted_float_array_pushback, 2) \
    X(weighted_int_array_pushback, 2)

GAPIC_DECLARE_PREDICATES(GAPIC_BRIDGE_PREDICATES)
extern "C" int gapic_module_init_gapic_bridgelib(machine *m);
