// Solution collection for findall outside the heap: each collection is a record whose solutions
// are copied into chunks of their own, then copied back onto the heap in one piece.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

// Hands out a collection record and returns its index (records are used as a stack).
int32_t findall_init();
// $$findall_add(Term, Handle): appends a copy of Term (attributed variables with their
// attributes); fails when Handle names no open collection.
int b_dollar_dollar_findall_add_2(machine *m);
// $$findall_get_solutions(List, Tail, Handle): List becomes the solutions followed by a new tail
// variable, Tail that variable; the record is released.
int b_dollar_dollar_findall_get_solutions_3(machine *m);
// Number of collection records handed out and not yet released.
int32_t findall_open_count();
// Releases every collection and its memory: the state is as at start-up.
void reset_findall_state();
