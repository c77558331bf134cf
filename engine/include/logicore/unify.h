// Unification with trailing, binding of attributed variables and the woken-goals queue, the
// standard order of terms, the ground test and the size of a term.
#pragma once

#include <cstdint>

#include "logicore/machine.h"

extern "C" {

// 1 when a and b unify (bindings made), 0 when not (bindings so far stay until backtracking).
// Every binding is trailed whatever the cell's address. For native modules.
int unify_terms_always_trail(term_cell a, term_cell b, machine *m);
// Negative, 0 or positive as a precedes, equals or follows b; only the sign is meaningful.
int compare_terms(term_cell a, term_cell b);
// Upper estimate in bytes of the memory the term occupies, counting the cells that lead to it.
int32_t term_size(term_cell t);

}  // extern "C"

// As unify_terms_always_trail, but only bindings of cells below HB are trailed.
int unify_terms(term_cell a, term_cell b, machine *m);
// Binds the attributed variable whose header cell is at attvar to value and queues a wake-up.
void bind_attvar(term_cell *attvar, term_cell value, machine *m);
// Turns the queued bindings and the argument registers into A1 (the list of attribute, value
// pairs) and A2 (the goal functor applied to the registers) for deal_with_wakeup/2.
void build_wakeup_goal(int32_t functor, machine *m);
// X \= Y where unifying them woke goals: queues the test in their place, as the woken pair of
// the attribute list ['$not_unify', Y] and the value X, which deal_with_wakeup/2 runs as
// \+ X = Y.
void queue_not_unify(machine *m, term_cell x, term_cell y);
// 1 when the term holds no unbound variable; an attributed variable counts as ground.
int is_ground_term(term_cell t);
// 1 when the term holds no unbound variable, attributed or not (ground/1).
int holds_no_variable(term_cell t);
// 1 when the term has no cycle (no compound that holds itself).
int is_acyclic_term(term_cell t);

// The list pairs at the front of a term, walked so that a list whose tail comes back to one of
// its own pairs ends the walk: pairs counts the pairs walked, tail is the term after them (an
// unbound or attributed variable for a partial list, [] for a proper one). For a cyclic list,
// tail is one of its pairs and pairs counts the pairs walked until the cycle was seen.
struct list_skip {
    uint64_t pairs;
    term_cell tail;
};
list_skip skip_list_pairs(term_cell l);
