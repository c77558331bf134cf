// Native modules: loading shared libraries and binding their exported functions as foreign
// predicates through $c_interface/4, and unloading every library at the end of a run.
#pragma once

#include <cstddef>

#include "logicore/logicore.h"

// $c_interface(Op, X, Y, Z): Op 0 loads the library at path X, Op 2 the library X of the lib
// directory under the home directory, binding Y to its handle [Hi | Lo]; Op 1 binds Name/Arity
// (X) to the exported function Y of the library with handle Z. 1 on success, 0 to fail.
int b_dollar_c_interface_4(machine *m);

// Appends a loaded library to the list that free_libraries unloads; returns its handle number.
size_t remember_library(void *library);
// Unloads every remembered library, first added first; the list keeps its entries.
void free_libraries();
// Unloads every library and empties the list, so handle numbers start again at 0. Only for a
// fresh start: a predicate still bound to a library's function must not run afterwards.
void reset_foreign_libraries();
// Number of libraries remembered so far, and how many of them are still loaded.
size_t remembered_library_count();
size_t loaded_library_count();
