// Support of the dynamic database (written as logic programs in the built-in images): what only
// the engine can see, namely which clause walks are still suspended on the choicepoint stack.
#pragma once

#include "logicore/machine.h"

// The atom a suspended clause walk leaves in its choicepoint's fifth saved register, with the
// walk's generation in the third.
constexpr const char *DYN_WALK_MARK = "$dyn_walk";

// $dyn_oldest_gen(Now, Oldest): Oldest is the smallest generation of a clause walk that a
// choicepoint may still resume, or Now + 1 when none can. A clause that died at or before Oldest
// can be seen by no running call, so it may leave the clause chains.
int b_dyn_oldest_gen_2(machine *m);
