// Example sets inside the engine: the process-wide table, the three built-ins and the internal
// operations behind them and behind the exports of logicore/example_sets.h.
#pragma once

#include <cstdint>

#include "logicore/example_sets.h"
#include "logicore/logicore.h"

// Creates the table with one free record and interns $$use/0 (functor 0 when called first).
void example_sets_init();
// Deletes every set (as example_sets(4, Set, _) does, with m's code pointers seen), empties the
// table and removes the load timer: the example sets as at start-up.
void reset_example_sets(machine *m);

// load_ew_file(EwFile, KbjFile, Predicates, Set, Budget).
int b_load_ew_file_5(machine *m);
// $$use_example(Set, Example, Answer): 1, 0, or -1 when Set or Example is no small integer.
int b_dollar_dollar_use_example_3(machine *m);
// example_sets(Op, Set, Arg).
int b_example_sets_3(machine *m);

// The record of set number `set` (from 1), or null when there is none in use.
example_set *example_set_record(int64_t set);
// Records in the table (in use or free).
int example_set_capacity();
