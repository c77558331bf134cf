// The library's foreign predicates, one line each: name, arity and the forms of the arguments.
// The list makes the table rows, the exported functions and the bodies' declarations
// (nodemetrics::body::<name>). Forms: Int, Float (argument readers), Key (an example key), Total
// (a heuristic total, at least 1), Term (any term, read as it is), Out (an output the driver
// unifies with the caller's term once the body succeeded) and handles of a base class,
// optionally of one class (of) and with a quiet look-up (quiet). The outputs of the two
// predicates that make a new object stay Term: their bodies unify them and undo the creation
// when that fails.
#pragma once

#define NODEMETRICS_PREDICATES(P)                                                                  \
    /* module settings and globals */                                                             \
    P(set_run_mode, 1, Int)                                                                        \
    P(set_special_min, 1, Float)                                                                   \
    P(set_heur_total, 1, Total)                                                                    \
    P(get_stat_update_counts, 1, Out)                                                              \
    P(set_target_vector, 1, Term)                                                                  \
    P(get_target_vector, 2, Key, Out)                                                              \
    P(get_model_index, 2, Key, Out)                                                                \
    P(get_b1_model_index, 2, Key, Out)                                                             \
    P(oot_calc_stats2, 3, Term, Int, Term)                                                         \
    /* statistics */                                                                               \
    P(exdistr_statistic_needs_ex_reg, 2, Stat, Out)                                                \
    P(exdistr_statistic_register_ex, 2, Stat, Int)                                                 \
    P(exdistr_statistic_finish_ex_reg, 1, Stat)                                                    \
    P(exdistr_statistic_reset, 1, Stat)                                                            \
    P(exdistr_statistic_scale, 2, Stat, Float)                                                     \
    P(exdistr_statistic_resize, 3, Stat, Int, Int)                                                 \
    P(exdistr_statistic_update, 3, Stat, Int, Float)                                               \
    P(es_update_pack, 3, Stat, Float, Int)                                                         \
    P(es_update_l, 4, Target, Stat, Int, Term)                                                     \
    P(exdistr_statistic_add, 2, Stat, quiet(Stat))                                                 \
    P(exdistr_statistic_get_sum_weight, 3, Stat, Int, Out)                                         \
    P(exdistr_statistic_rule_info, 2, Stat, Out)                                                   \
    P(exdistr_statistic_to_prolog, 4, Stat, Int, Int, Out)                                         \
    P(exdistr_statistic_clone, 2, quiet(Stat), Term)                                               \
    P(group_es_get_statistic_prolog, 3, of(Stat, "group_es"), Int, Out)                            \
    P(std_nominal_es_reset_chi_acceptability, 1, of(Stat, "std_nominal_es"))                       \
    P(std_nominal_es_get_chi_acceptability, 2, of(Stat, "std_nominal_es"), Out)                    \
    P(std_nominal_es_entropy, 3, of(Stat, "std_nominal_es"), Int, Out)                             \
    P(std_nominal_es_total_weight, 3, of(Stat, "std_nominal_es"), Int, Out)                        \
    /* targets */                                                                                  \
    P(sa_select_target, 3, Target, Key, Term)                                                      \
    P(sa_resize, 2, of(Target, "stored_attribute"), Int)                                           \
    P(sa_get_target_ref, 2, quiet(of(Target, "stored_attribute")), Out)                            \
    P(sa_get_index_target_ref, 2, quiet(of(Target, "stored_attribute")), Out)                      \
    P(target_value_copy_from, 2, Target, Target)                                                   \
    P(target_value_get_copy, 2, quiet(Target), Term)                                               \
    P(target_value_get_info, 2, quiet(Target), Out)                                                \
    P(sna_get_info, 2, quiet(of(Target, "stored_nominal_attribute")), Out)                         \
    P(sna_get_value, 3, quiet(of(Target, "stored_nominal_attribute")), Int, Out)                   \
    P(sna_set_value, 3, of(Target, "stored_nominal_attribute"), Int, Int)                          \
    P(sra_get_value, 3, quiet(of(Target, "stored_real_attribute")), Int, Out)                      \
    P(sra_set_value, 3, of(Target, "stored_real_attribute"), Int, Float)                           \
    /* heuristics and stop criteria */                                                             \
    P(exsplit_heuristic_calculate, 4, Heur, Stat, Stat, Int)                                       \
    P(exsplit_heuristic_get_value, 2, quiet(Heur), Out)                                            \
    P(exsplit_heuristic_global_accept, 3, Heur, Term, Out)                                         \
    P(exsplit_heuristic_set_nb_queries, 2, Heur, Int)                                              \
    P(exsplit_heuristic_announce_query2attr, 5, Heur, Int, Int, Stat, Stat)                        \
    P(exsplit_heuristic_announce_querytype, 5, Heur, Int, Int, Stat, Stat)                         \
    P(exsplit_heuristic_announce_regrvalues, 8, Heur, Int, Int, Float, Float, Float, Stat, Stat)   \
    P(exsplit_heuristic_announce_example_ids, 3, Heur, Term, Stat)                                 \
    P(exsplit_heuristic_announce_best_test, 1, Heur)                                               \
    P(chi_esh_set_gini_splitting, 2, of(Heur, "chi_esh"), Int)                                     \
    P(chi_esh_set_gainratio_splitting, 2, of(Heur, "chi_esh"), Int)                                \
    P(chi_esh_set_chi_stop_criterion, 2, of(Heur, "chi_esh"), Int)                                 \
    P(mdl_esh_set_mdl_stop_criterion, 2, of(Heur, "mdl_esh"), Int)                                 \
    P(mdl_esh_set_gini_splitting, 2, of(Heur, "mdl_esh"), Int)                                     \
    P(mdl_esh_set_gainratio_splitting, 2, of(Heur, "mdl_esh"), Int)                                \
    P(mdl_esh_set_mdl_criterion, 2, of(Heur, "mdl_esh"), Int)                                      \
    P(mdl_esh_set_dl_leaf, 2, of(Heur, "mdl_esh"), Float)                                          \
    P(mdl_esh_get_dl_leaf, 2, of(Heur, "mdl_esh"), Out)                                            \
    P(esc_stop_crit, 2, quiet(StopCrit), Stat)                                                     \
    /* model information */                                                                        \
    P(mic_get_info, 3, Compound, Stat, Out)                                                        \
    /* query-pack bookkeeping */                                                                   \
    P(packs_info_add_pack, 3, Packs, Int, Int)                                                     \
    P(packs_info_get_size, 2, quiet(Packs), Out)                                                   \
    P(packs_info_get_cr_nb_queries, 2, Packs, Out)                                                 \
    P(packs_info_get_statistics, 5, Packs, Out, Out, Out, Out)                                     \
    P(packs_info_set_allow_reuse, 2, Packs, Int)                                                   \
    P(packs_info_set_reuse_enable, 2, Packs, Int)                                                  \
    P(packs_info_is_reuse_allowed, 1, quiet(Packs))                                                \
    P(packs_info_is_reuse_enabled, 1, quiet(Packs))                                                \
    /* regression */                                                                               \
    P(esh_slr_regression_announce_query2attr, 5, of(Heur, "esh_slr_regression"), Int, Int, Stat, Stat) \
    P(esh_slr_regression_announce_querytype, 5, of(Heur, "esh_slr_regression"), Int, Int, Stat, Stat)  \
    P(esh_slr_regression_announce_regrvalues, 8, of(Heur, "esh_slr_regression"), Int, Int, Float, Float, \
      Float, Stat, Stat)                                                                           \
    P(esh_slr_regression_announce_example_ids, 3, of(Heur, "esh_slr_regression"), Term, Stat)      \
    P(esh_slr_regression_announce_best_test, 1, of(Heur, "esh_slr_regression"))                   \
    P(real_error_get, 2, RealErr, Out)                                                             \
    P(real_error_add, 2, RealErr, RealErr)                                                         \
    P(real_error_update, 3, RealErr, Term, Term)                                                   \
    P(nsplit_init, 5, Split, of(Target, "stored_attribute"), Stat, Stat, Heur)                     \
    P(nsplit_nb_examples, 2, Split, Int)                                                           \
    P(nsplit_add_example, 4, Split, Int, Float, Term)                                              \
    P(nsplit_load_column, 3, Split, Term, Term)                                                    \
    P(nsplit_find_best_split, 4, Split, Out, Out, Out)                                             \
    P(randomisation_es_get_heur_significance, 3, of(Stat, "randomisation_es"), Float, Out)
