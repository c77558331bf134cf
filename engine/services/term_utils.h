// Term utilities: numbering the variables of a term, turning numbered variables back into
// variables, the variant test and the cycle test.
#pragma once

#include "logicore/logicore.h"

// $numbervars(Term, Start, End): binds each variable of Term to '$VAR'(N), N from Start in the
// order met; End is the next number. Backtracking unbinds them.
int b_dollar_numbervars_3(machine *m);
// unnumbervars(Term, Start, End): every '$VAR'(K) with Start =< K < End becomes one variable per
// K, in place; the change is trailed.
int b_unnumbervars_3(machine *m);
// variant(T1, T2): T1 and T2 are equal up to a renaming of their variables. Binds nothing.
int b_variant_2(machine *m);
// acyclic_term(T): T has no cycle. Defined as a foreign predicate of the engine itself, once
// the boot code is loaded.
void define_acyclic_term_predicate(machine *m);
// The list walks that end on a cyclic list, defined as foreign predicates of the engine before
// the boot code loads. $skip_list(L, N, Tail): N is the number of list pairs at the front of L
// and Tail the term after them; a cyclic list stops the walk, with one of its pairs as Tail.
// The list checks of the built-ins (length/2, the sorts, the text built-ins) share it, so that
// none of them walks a cyclic list for ever. $memberchk/4: the walk of memberchk/2.
void define_list_walk_predicates(machine *m);
