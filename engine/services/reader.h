// Term reader: reads one clause from a stream slot and builds it on the machine's heap, with an
// operator-precedence parser over the tokenizer's tokens.
#pragma once

#include "logicore/machine.h"

// Reads one clause: the term, the atom end_of_file when the input ends before any token, or 0
// after a syntax error (its message has then been printed and the clause skipped). A long
// clause collects or enlarges the heap; arity is that of the read built-in at saved P, whose
// argument registers the collection keeps (0: none, outside a built-in).
term_cell read_term_from_slot(stream_slot& slot, machine* m, int arity = 0);
// The list of Name=Var terms of the last read's named variables, in order of first appearance;
// 0 after a message when no heap can hold it. It may collect the heap as the read does.
term_cell var_bindings(machine* m, int arity = 0);
// Forgets the variables of the last read.
void release_var_table();
// Puts the reader back as it is at start-up: no read under way, no variables kept.
void reset_reader_state();

// Term builders: they write at the heap top and advance it (push_float is with the built-ins'
// helpers).
// make_atom_term: a text longer than an atom can be gives [] and, given the machine, raises
// representation_error(max_atom_length) for the built-in that made it.
term_cell make_atom_term(const char* text, machine* m = nullptr);
term_cell make_int_term(int32_t value);
term_cell push_list_cell(machine* m, term_cell head, term_cell tail);
term_cell push_new_var(machine* m);
// The atom [] of module 0.
term_cell nil_atom_cell();
