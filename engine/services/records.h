// The record database and global variables: terms kept on the heap under a pair of keys for as
// long as the machine lives (recording raises the heap floor; a global variable holds a copy of
// the value it was given), and $copy/2, the term copy.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"
#include "services/term_copy.h"

// Creates the empty table of the machine (16,384 buckets and 8,192 overflow entries).
void record_table_init(machine *m);
// Returns the table's memory (for machines that are thrown away).
void record_table_release(machine *m);

// Built-ins: arguments from the instruction's operand bytes; 1 continue, 0 fail.
int b_d_brecord_3(machine *m);
int b_d_brecord_2(machine *m);
int b_nb_setval_3(machine *m);
int b_nb_setval_2(machine *m);
int b_nb_getval_3(machine *m);
int b_nb_getval_2(machine *m);
int b_d_brerecord_add_to_list_3(machine *m);
int b_erase_2(machine *m);
int b_current_key_i_3(machine *m);

// Defines '$gvar_bset'/2, the trailed write of b_setval/2 into the global variables, which
// nb_setval/2 and nb_getval/2 share.
void define_global_variable_predicates();

// The lookup of nb_getval/3 on key cells already dereferenced: 0 when the pair is absent or the
// value does not unify.
int record_lookup(term_cell key1, term_cell key2, term_cell value, machine *m);
// The stored term of the pair (keys as the table holds them: see record_key), or 0 when absent.
term_cell record_find(machine *m, term_cell key1, term_cell key2);
// The bucket of a pair of keys (as the table holds them) in a table of mask + 1 buckets.
int32_t record_bucket(term_cell key1, term_cell key2, int32_t mask);
// The key the table holds for a dereferenced key term that is neither unbound, a float nor an
// attributed variable: a structure's header, one key for every list, an atomic word itself.
term_cell record_key(term_cell d);

// Walks the stored terms: returns the address of the next entry's term word, or null at the end.
struct record_iterator {
    int32_t bucket;
    int32_t pending;
};
void record_iter_init(record_iterator *it);
term_cell *record_iter_next(record_iterator *it, machine *m);

// The registers a heap collection keeps: those named by the first count operands of the
// built-in instruction at saved P, or (operands false) A1 to A(count).
struct kept_registers {
    int count;
    bool operands;
};

// Writes at H a copy of the term in *slot with fresh variables (attributed variables copied as
// attvars says; cycles and sharing are kept) into *copy. When the heap is short it is collected,
// keeping the registers kept names (*slot among them); overflow_name, when given, is announced
// first. False, after a message, when it cannot be done.
bool copy_onto_heap(machine *m, term_cell *slot, kept_registers kept, const char *who, const char *overflow_name,
                    term_cell *copy, attvar_copy attvars = attvar_copy::attributes);
// $copy/2: A2 is unified with a copy of A1 with fresh variables. trail_flag 0 binds an unbound A2
// without a trail entry (the caller raises the heap floor itself).
int b_dollar_copy_2(machine *m, int trail_flag);
// Defines '$copy_frozen'/2 (the copy of copy_term/2: attributed variables keep their frozen goal
// alone) and '$copy_plain'/2 (every variable of the copy a plain one).
void define_term_copy_predicates();
// Cells of the copy of a term, counting the cell that refers to it (an attributed variable is
// copied once, with its attributes); -1 when the term holds a header cell that is never built.
// When the term has cycles (or so much
// sharing that a tree copy would not end soon), *shared is set and the size is that of a copy
// that keeps the sharing.
int64_t copy_size(term_cell t, bool *shared = nullptr);
