// Running a user's distance predicate inside a foreign call: one emulator run nested in the run
// that called the foreign predicate, on the same machine record.
#pragma once

#include "logicore/machine.h"

enum class nested_outcome {
    answered,  // the predicate succeeded: the answer reference holds its third argument
    failed,    // the predicate failed (an undefined one fails after the engine's warning)
    raised,    // it threw a ball: the answer reference holds it, for the caller to raise
    refused,   // it ended the run, or could not be run (reported)
};

// Runs P(T1, T2, X), P the functor in `predicate` (arity 3), with T1 and T2 the terms in
// references t1 and t2 and X a fresh variable on the heap. The goal runs through call/1 under
// catch/3 behind a choicepoint of its own, and then halts. Afterwards the
// machine is as the foreign call found it (B, E, CP, the local top, the saved P, the argument
// registers of the call, gapic_global_machine) except that success keeps the predicate's
// bindings and heap cells, a ball keeps the heap cells (not the bindings), while failure and
// refusal also take H and the trail back.
// On success *answer is a term reference holding X; after a ball, the ball.
nested_outcome run_nested_distance(term_cell predicate, long t1, long t2, long *answer);
