// The library's start-up predicate and foreign predicates.
#pragma once

#include "logicore/logicore.h"

extern "C" {
int gapic_module_init_language_qbundle_qbundle(machine *m);
}

// The foreign predicates, each once: name, arity and the forms of the arguments. Handles: Pack (a
// query pack), Merged (a merged pack), Tree (any tree: a pack of either kind), Cursor (of either
// kind), StatCursor, ArrayCursor, IntArray, Statistic. Integers: Int; PackNode and TreeNode (a
// node of argument 1), Query (a query index of argument 1), Record (a record of the selected
// cursor). Terms: Term (any term, outputs included), Literals (a proper list), Acyclic, IntOut
// (unbound or an integer), NameList (a list to rename).
#define QBUNDLE_PREDICATES(P)                                                              \
    /* queries */                                                                          \
    P(cpack_impl_set_query, 3, Pack, PackNode, Term)                                       \
    P(cpack_impl_update_queries, 1, Pack)                                                  \
    P(cpack_impl_clear_queries, 1, Pack)                                                   \
    P(cpack_impl_get_nb_queries, 2, Pack, Term)                                            \
    P(cpack_impl_get_query_end_node, 3, Pack, Query, Term)                                 \
    P(cpack_impl_set_query_parent, 2, Pack, PackNode)                                      \
    P(cpack_impl_mark_query_parent, 2, Pack, PackNode)                                     \
    /* node hash */                                                                        \
    P(cpack_impl_set_node_hash, 3, Pack, PackNode, Int)                                    \
    P(cpack_impl_clear_node_hash, 1, Pack)                                                 \
    P(cpack_impl_select_first_node_from_hash, 3, Pack, Int, Term)                          \
    P(cpack_impl_select_from_hash, 3, Pack, Int, Term)                                     \
    /* executable root and settings */                                                     \
    P(cpack_impl_set_executable_root, 3, Pack, Term, Literals)                             \
    P(cpack_impl_get_executable_root, 3, Pack, Term, Term)                                 \
    P(cpack_impl_set_broom_prefix_node, 3, Pack, PackNode, Term)                           \
    P(cpack_impl_set_broom_prefix, 2, Pack, Term)    /* (+P, ?Prefix): unbound, automatic */ \
    P(cpack_impl_set_smart_mode, 2, Pack, Int)                                             \
    P(cpack_impl_set_prefix_mode, 2, Pack, Int)                                            \
    P(cpack_impl_coverage_lists, 2, Pack, Term)      /* (+P, ?V): an integer sets it */    \
    /* pack terms and query extraction: (+P, +Store, +Query or +Node, ?Out) */             \
    P(cpack_impl_create_prolog_pack, 4, Pack, Term, Int, Term)                             \
    P(cpack_impl_get_query, 4, Pack, Term, Query, Term)                                    \
    P(cpack_impl_get_node_query, 4, Pack, Term, PackNode, Term)                            \
    P(cpack_impl_get_exec_query, 4, Pack, Term, Query, Term)                               \
    P(cpack_impl_get_exec_node_query, 4, Pack, Term, PackNode, Term)                       \
    P(cpack_impl_get_smart_query, 4, Pack, Term, Query, Term)                              \
    P(cpack_impl_get_smart_node_query, 4, Pack, Term, PackNode, Term)                      \
    /* merged packs */                                                                     \
    P(cadpack_impl_merge, 4, Merged, Term, Term, IntOut)                                   \
    P(cadpack_impl_add_coverage_list, 4, Merged, Merged, Int, Int)                         \
    P(cadpack_impl_handle_coverage_lists, 1, Merged)                                       \
    /* cursors */                                                                          \
    P(cpack_meta_impl_reset, 1, Cursor)                                                    \
    P(cpack_meta_impl_update_pack, 1, Cursor)                                              \
    P(cpack_meta_impl_select, 1, Cursor)                                                   \
    P(cpack_meta_impl_set_new_pack, 2, Cursor, Pack)                                       \
    P(cpack_meta_array_set_array, 2, ArrayCursor, IntArray)                                \
    P(cpack_meta_stat_set_pos_stat, 2, StatCursor, Statistic)                              \
    P(cpack_meta_impl_main_conjunction, 3, Term, Record, Term)                             \
    P(cpack_meta_impl_child_count, 2, Record, Term)                                        \
    P(cpack_meta_impl_get_child, 3, Int, Record, Term)                                     \
    P(cpack_meta_impl_after_children, 1, Record)                                           \
    /* term utilities */                                                                   \
    P(compute_term_hash, 2, Acyclic, IntOut)                                               \
    P(dollar_rename_predicates, 2, NameList, Term)                                         \
    /* trees: (+T, ...); attributes (+T, +Subset, +Node, +Attr, ?Value) */                 \
    P(hierstore_add_child, 3, Tree, TreeNode, Term)                                        \
    P(hierstore_set_literals, 4, Tree, Term, TreeNode, Literals)                           \
    P(hierstore_get_literals, 4, Tree, Term, TreeNode, Term)                               \
    P(hierstore_nb_children, 3, Tree, TreeNode, Term)                                      \
    P(hierstore_child, 4, Tree, TreeNode, Int, Term)                                       \
    P(hierstore_select_path, 2, Tree, TreeNode)                                            \
    P(hierstore_unselect_all, 1, Tree)                                                     \
    P(hierstore_get_int_attribute, 5, Tree, Int, TreeNode, Int, Term)                      \
    P(hierstore_get_double_attribute, 5, Tree, Int, TreeNode, Int, Term)                   \
    P(hierstore_get_int_vector_attribute, 5, Tree, Int, TreeNode, Int, Term)

#include "gapic/plugin_table.h"
GAPIC_DECLARE_PREDICATES(QBUNDLE_PREDICATES)

// The symbol slot of goal/3, taken by the start-up predicate.
extern int *qbundle_goal_functor;
