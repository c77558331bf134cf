// Sorting of lists in the standard order of terms, and the list of the variables of a term.
// Each builds the sorted list directly on the heap: the element cells are copied into linked
// pairs at H, merge-sorted by relinking, and the links become the list.
#pragma once

#include "logicore/logicore.h"

// $sort(List, Sorted): keep_duplicates 0 removes duplicates ($sort/2),
// 1 keeps them ($sortd/2).
int b_dollar_sort_2(machine *m, int keep_duplicates);
// $keysort(Pairs, Sorted): stable sort of Key-Value pairs by key.
int b_dollar_keysort_2(machine *m);
// $varlist(Term, Vars): the distinct variables of Term in ascending order of their addresses.
int b_dollar_varlist_2(machine *m);
