// The library's start-up predicate and foreign predicates.
#pragma once

#include "logicore/logicore.h"

extern "C" {
int gapic_module_init_language_qbundle_qbundle(machine *m);

#define QBUNDLE_PREDICATES(X)                                                                     \
    X(cpack_impl_set_query, 3) X(cpack_impl_update_queries, 1) X(cpack_impl_clear_queries, 1)     \
    X(cpack_impl_get_nb_queries, 2) X(cpack_impl_get_query_end_node, 3)                           \
    X(cpack_impl_set_query_parent, 2) X(cpack_impl_mark_query_parent, 2)                          \
    X(cpack_impl_set_node_hash, 3) X(cpack_impl_clear_node_hash, 1)                               \
    X(cpack_impl_select_first_node_from_hash, 3) X(cpack_impl_select_from_hash, 3)               \
    X(cpack_impl_set_executable_root, 3) X(cpack_impl_get_executable_root, 3)                     \
    X(cpack_impl_set_broom_prefix_node, 3) X(cpack_impl_set_broom_prefix, 2)                      \
    X(cpack_impl_set_smart_mode, 2) X(cpack_impl_set_prefix_mode, 2) X(cpack_impl_coverage_lists, 2) \
    X(cpack_impl_create_prolog_pack, 4) X(cpack_impl_get_query, 4) X(cpack_impl_get_node_query, 4) \
    X(cpack_impl_get_exec_query, 4) X(cpack_impl_get_exec_node_query, 4)                          \
    X(cpack_impl_get_smart_query, 4) X(cpack_impl_get_smart_node_query, 4)                        \
    X(cadpack_impl_merge, 4) X(cadpack_impl_add_coverage_list, 4)                                 \
    X(cadpack_impl_handle_coverage_lists, 1) X(cpack_meta_impl_reset, 1)                          \
    X(cpack_meta_impl_update_pack, 1) X(cpack_meta_impl_select, 1) X(cpack_meta_impl_set_new_pack, 2) \
    X(cpack_meta_array_set_array, 2) X(cpack_meta_stat_set_pos_stat, 2)                           \
    X(cpack_meta_impl_main_conjunction, 3) X(cpack_meta_impl_child_count, 2)                      \
    X(cpack_meta_impl_get_child, 3) X(cpack_meta_impl_after_children, 1)                          \
    X(compute_term_hash, 2) X(dollar_rename_predicates, 2)                                        \
    X(hierstore_add_child, 3) X(hierstore_set_literals, 4) X(hierstore_get_literals, 4)           \
    X(hierstore_nb_children, 3) X(hierstore_child, 4) X(hierstore_select_path, 2)                 \
    X(hierstore_unselect_all, 1) X(hierstore_get_int_attribute, 5)                                \
    X(hierstore_get_double_attribute, 5) X(hierstore_get_int_vector_attribute, 5)

}
#include "gapic/plugin_table.h"
GAPIC_DECLARE_PREDICATES(QBUNDLE_PREDICATES)

// The symbol slot of goal/3, taken by the start-up predicate.
extern int *qbundle_goal_functor;
