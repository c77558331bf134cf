// Support of the dynamic database (written as logic programs in the built-in images): the walk
// over a predicate's clause cells, which every call of a dynamic predicate takes, and what only
// the engine can see, namely which clause walks are still suspended on the choicepoint stack.
#pragma once

#include "logicore/machine.h"

// The atom a suspended clause walk leaves in its choicepoint's fifth saved register, with the
// walk's generation in the third.
constexpr const char *DYN_WALK_MARK = "$dyn_walk";

// Defines the built-ins below as foreign predicates of module 0 (once, at start-up, after the
// well-known symbols).
void define_dynamic_db_predicates();

// $dyn_oldest_gen(Now, Oldest): Oldest is the smallest generation of a clause walk that a
// choicepoint may still resume, or Now + 1 when none can. A clause that died at or before Oldest
// can be seen by no running call, so it may leave the clause chains.
int b_dyn_oldest_gen_2(machine *m);

// $dyn_first(Head, Pred, Gen, Link, Cell, Next, More): the walk over the clauses of the store
// Pred ('$pred'/6) that may match Head, as of generation Gen. Link is the cell argument the walk
// follows (6 along the chain of Head's first-argument key when every live clause has a key, 2
// along the chain of all clauses), Cell the first cell visible at Gen whose head may match Head,
// Next the one after it or '$end', More the atom more or end as there is a Next or not. Fails
// when there is no Cell.
int b_dyn_first_7(machine *m);

// $dyn_call(Goal, Gen, Link, Cell, Next, Tag): the start of the walk for the call Goal of a
// dynamic predicate, as $dyn_first/7 with the store and the current generation Gen read from
// the records; Tag is fact_more, fact_end, clause_more or clause_end: whether Cell holds a fact
// of atoms and small integers, which $dyn_unify/2 unifies in place, and whether Next is a cell.
// Fails when there is no store, no generation yet or no visible cell.
int b_dyn_call_6(machine *m);

// $dyn_next(Cell, Head, Gen, Link, Next, More): Next and More as for $dyn_first/7, for the walk
// on from Cell.
int b_dyn_next_6(machine *m);

// $dyn_call_next(Cell, Goal, Gen, Link, Next, Tag): Next as for $dyn_next/6 and Tag as for
// $dyn_call/6, of Cell (the cell to run now) and Next.
int b_dyn_call_next_6(machine *m);

// $dyn_seek(Cell, Head, Gen, Link, Found): the first cell from Cell on (Cell included), along
// Link, that is visible at Gen and whose head may match Head (any head when Head is unbound);
// '$end' when none.
int b_dyn_seek_5(machine *m);

// $dyn_unify(Cell, Goal): the fact of the cell, whose arguments are all atoms and small
// integers, unified with Goal argument by argument, no copy made. Fails for any other clause.
int b_dyn_unify_2(machine *m);
