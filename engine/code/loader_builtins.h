// Services around the loader: predicates from instruction-term lists, dynamic predicates,
// foreign predicates, and the table of loaded files.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

using foreign_function = int (*)(machine *);

// load_in_core/1: loads the predicates of a flat list of header and instruction terms.
int b_load_in_core_1(machine *m);
// add_dynamic_predicate/1: gives a predicate the code of a dynamic predicate.
int b_add_dynamic_predicate_1(machine *m);
// The predicate of functor f has the code of a dynamic predicate.
bool has_dynamic_code(int32_t f);
// older_than_on_load/1, given the atom number of a file name: the file was loaded, still exists,
// and has not changed since.
int b_older_than_on_load_1(int32_t file_atom);

// Makes name/arity (in the atom's module) call function through a foreign-call block.
void define_foreign_pred(int32_t name_atom, int32_t arity, foreign_function function, machine *m);
// The function of a foreign-call block's index, or null.
foreign_function foreign_function_at(uint32_t index);

// Records a loaded file (found or appended) with a time in seconds since the epoch; false when
// the table is full (after the message).
bool record_loaded_file(int32_t file_atom, int64_t time);
// Empties the loaded-file table (a fresh start for tests sharing one process).
void forget_loaded_files();

constexpr int LOADED_FILE_LIMIT = 200;
