// The bridge's foreign predicates, each once, as rows P(name, arity, forms...) of the lists
// below, read by the driver of gapic/predicate_table.h where each list's file expands it (Term:
// any term, outputs included; Int, Float: an integer, a float; the other forms are named in that
// file). use_plugin(bridge) binds GAPIC_BRIDGE_PREDICATES through the entry gapic_plugin_bridge/2;
// GAPIC_WHO(name) is the "name/arity" a function runs under.
#pragma once

#include "gapic/plugin_table.h"

// The predicates int_array and float_array share (array_predicates.cpp); Scalar is the form of
// an element.
#define GAPIC_SCALAR_ARRAY_PREDICATES(P, kind, Array, Scalar)                           \
    P(kind##_array_pushback, 2, Array, Scalar)       /* (+A, +V) */                      \
    P(kind##_array_get, 3, Array, Int, Term)         /* (+A, +I, ?V) */                  \
    P(kind##_array_set, 3, Array, Int, Scalar)       /* (+A, +I, +V): grows to I+1 */    \
    P(kind##_array_add_value, 3, Array, Int, Scalar) /* (+A, +I, +V): grows to I+1 */    \
    P(kind##_array_expand_to, 2, Array, Int)         /* (+A, +N) */                      \
    P(kind##_array_remove_all, 1, Array)             /* (+A) */                          \
    P(kind##_array_get_size, 2, Array, Term)         /* (+A, ?N) */                      \
    P(kind##_array_set_list, 2, Array, Term)         /* (+A, +List) */

#define GAPIC_ARRAY_PREDICATES(P)                                                        \
    GAPIC_SCALAR_ARRAY_PREDICATES(P, int, IntArray, Int)                                 \
    GAPIC_SCALAR_ARRAY_PREDICATES(P, float, FloatArray, Float)                           \
    P(weighted_int_array_pushback, 2, WeightedIntArray, Term)     /* (+A, +W*V) */       \
    P(weighted_float_array_pushback, 2, WeightedFloatArray, Term) /* (+A, +W*V) */       \
    P(weighted_atom_array_pushback, 2, WeightedAtomArray, Term)   /* (+A, +W*V) */       \
    P(atom_array_pushback, 2, AtomArray, Term)                    /* (+A, +Atom) */

// The timers (timers.cpp): Timers is a "ctimers" handle, Number a timer number, Selection a
// timer number or -1 (none: the user timers have no other way to stop).
#define GAPIC_TIMER_PREDICATES(P)                                                        \
    P(ctimers_expand_to, 2, Timers, Number)                   /* (+T, +N) */             \
    P(ctimers_new_timer, 2, Timers, Term)                     /* (+T, ?N) */             \
    P(ctimers_del_timer, 2, Timers, Number)                   /* (+T, +N): a timer of T */ \
    P(ctimers_set_timer_name, 3, Timers, Number, Term)        /* (+T, +N, +Name) */      \
    P(ctimers_select_timer, 2, Timers, Number)                /* (+T, +N) */             \
    P(ctimers_reset_timer, 2, Timers, Number)                 /* (+T, +N) */             \
    P(ctimers_reset_timers, 1, Timers)                        /* (+T) */                 \
    P(ctimers_start_calibration, 2, Timers, Int)              /* (+T, +Phase) */         \
    P(ctimers_end_calibration, 2, Timers, Int)                /* (+T, +K) */             \
    P(ctimers_get_timer_info, 4, Timers, Number, Term, Term)  /* (+T, +N, ?Net, ?Count) */ \
    P(ctimers_get_timers_data, 2, Timers, Term)               /* (+T, ?Info) */          \
    P(ctimers_print_timer, 2, Timers, Number)                 /* (+T, +N) */             \
    P(gapic_init_timers, 1, Timers)                           /* (+T) */                 \
    P(gapic_select_timer, 1, Term)                            /* (+N): always succeeds */ \
    P(user_timer_add, 2, Number, Term)                        /* (+N, +Name) */          \
    P(user_timer_select, 1, Selection)                        /* (+N) */                 \
    P(user_timer_list, 0)                                                                \
    P(gapic_get_runtime, 3, Term, Term, Term)                 /* (?H, ?M, ?S) */

// The generic object predicates and the heap's service predicates (object_predicates.cpp).
#define GAPIC_OBJECT_PREDICATES(P)                                                       \
    P(new_c_object, 2, Term, Term)                /* (+Type, -Handle) */                 \
    P(register_c_object, 3, Term, Term, Term)     /* (+Type, +Init, -Handle) */          \
    P(delete_c_object, 1, Term)                   /* (+Handle) */                        \
    P(copy_c_object, 2, Int, Int)                 /* (+DestId, +SrcId) */                \
    P(print_c_object, 1, Term)                    /* (+Handle) */                        \
    P(print_c_object_file, 2, Term, Term)         /* (+Handle, +Stream) */               \
    P(make_c_object_persistent, 1, Int)           /* (+Id) */                            \
    P(unmake_c_object_persistent, 1, Int)         /* (+Id) */                            \
    P(gapic_list_heap, 0)                                                                \
    P(gapic_get_heap, 1, Term)                    /* (-[gapicgc(Id):Type, ...]) */       \
    P(gapic_heap_clear, 0)                                                               \
    P(gapic_list_types, 0)                                                               \
    P(gapic_get_heapsize, 1, Term)                /* (?Count) */                         \
    P(gapic_set_ctalking, 1, Int)                 /* (+Flag) */                          \
    P(gapic_term_size, 2, Term, Term)             /* (+Term, ?Cells) */                  \
    P(gapic_test_parray_create, 1, Term)          /* (-Array) */                         \
    P(gapic_test_parray_add, 3, Term, Term, Term) /* (+Array, +Term, ?Index) */

// The system utilities (system_utilities.cpp): Mmap is a "gapic_mmap" handle, LenientInt an
// integer, any other term read as -1 after the type message.
#define GAPIC_SERVICE_PREDICATES(P)                                                      \
    P(acc_concat_atom_array, 2, Term, Term)        /* always fails */                    \
    P(append_directory, 2, Term, Term)             /* (+Parts, ?Path) */                 \
    P(concat_atom_array, 3, Term, Term, Term)      /* always fails */                    \
    P(gapic_get_date, 1, Term)                     /* (?Date) */                         \
    P(gapic_get_memusage, 1, Term)                 /* (?Bytes): always 0 */              \
    P(gapic_get_pid, 1, Term)                      /* (?Pid) */                          \
    P(gapic_get_random_time, 1, Term)              /* (?Seed) */                         \
    P(gapic_mmap_get_length, 2, Mmap, Term)        /* (+Map, ?Length) */                 \
    P(gapic_print_tab, 2, LenientInt, Term)        /* (+Width, +Term) */                 \
    P(gapic_show_progress, 2, LenientInt, Term)    /* (+Every, +Text) */                 \
    P(gapic_system_exit, 0)                        /* ends the process */                \
    P(try_mkdir, 1, Term)                          /* (+Dir) */

// The start-up predicates (module_init.cpp).
#define GAPIC_START_UP_PREDICATES(P)                                                     \
    P(gapic_delayed_initialization, 0)                                                   \
    P(gapic_module_init_gapic_db, 0)

// The matrices (matrix_predicates.cpp): Matrix is the kind's handle.
#define GAPIC_MATRIX_PREDICATES_OF(P, kind, Matrix)                                      \
    P(kind##_matrix_get_rows, 2, Matrix, Term)         /* (+M, ?Rows) */                 \
    P(kind##_matrix_get_cols, 2, Matrix, Term)         /* (+M, ?Cols) */                 \
    P(kind##_matrix_get_size, 2, Matrix, Term)         /* (+M, ?Rows*Cols) */            \
    P(kind##_matrix_clear, 1, Matrix)                  /* (+M) */                        \
    P(kind##_matrix_resize, 3, Matrix, Int, Int)       /* (+M, +Rows, +Cols) */          \
    P(kind##_matrix_put, 4, Matrix, Int, Int, Term)    /* (+M, +R, +C, +V) */            \
    P(kind##_matrix_get, 4, Matrix, Int, Int, Term)    /* (+M, +R, +C, ?V) */

#define GAPIC_NUMERIC_MATRIX_PREDICATES_OF(P, kind, Matrix)                              \
    P(kind##_matrix_set_size, 4, Matrix, Int, Int, Term) /* (+M, +Rows, +Cols, +Fill) */ \
    P(kind##_matrix_add_row, 2, Matrix, Term)            /* (+M, ?NewRow) */             \
    P(kind##_matrix_add, 4, Matrix, Int, Int, Term)      /* (+M, +R, +C, +V) */          \
    P(kind##_matrix_put_array, 3, Matrix, Int, Term)     /* (+M, +I, +V), row-major I */ \
    P(kind##_matrix_get_array, 3, Matrix, Int, Term)     /* (+M, +I, ?V) */

#define GAPIC_MATRIX_PREDICATES(P)                                                       \
    GAPIC_MATRIX_PREDICATES_OF(P, int, IntMatrix)                                        \
    GAPIC_MATRIX_PREDICATES_OF(P, float, FloatMatrix)                                    \
    GAPIC_MATRIX_PREDICATES_OF(P, atom, AtomMatrix)                                      \
    GAPIC_NUMERIC_MATRIX_PREDICATES_OF(P, int, IntMatrix)                                \
    GAPIC_NUMERIC_MATRIX_PREDICATES_OF(P, float, FloatMatrix)                            \
    P(int_array_eff_get_size, 2, EffMatrix, Term)            /* (+M, ?Size) */           \
    P(int_array_eff_put, 4, EffMatrix, Int, Int, Term)       /* (+M, +R, +C, +V) */      \
    P(int_array_eff_add, 4, EffMatrix, Int, Int, Term)       /* (+M, +R, +C, +V) */      \
    P(int_array_eff_get, 4, EffMatrix, Int, Int, Term)       /* (+M, +R, +C, ?V) */      \
    P(int_array_eff_put_array, 3, EffMatrix, Int, Term)      /* (+M, +I, +V) */          \
    P(int_array_eff_get_array, 3, EffMatrix, Int, Term)      /* (+M, +I, ?V) */

#define GAPIC_BRIDGE_PREDICATES(X) \
    GAPIC_ARRAY_PREDICATES(X)      \
    GAPIC_MATRIX_PREDICATES(X)     \
    GAPIC_TIMER_PREDICATES(X)      \
    GAPIC_OBJECT_PREDICATES(X)     \
    GAPIC_SERVICE_PREDICATES(X)    \
    GAPIC_START_UP_PREDICATES(X)

GAPIC_DECLARE_PREDICATES(GAPIC_BRIDGE_PREDICATES)
extern "C" int gapic_module_init_gapic_bridgelib(machine *m);
