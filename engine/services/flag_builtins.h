// The built-ins that read and set the engine's settings ($prolog_flag/3) and the debugger's
// flags (debug/2).
#pragma once

#include "logicore/logicore.h"

// $prolog_flag(Mode, Flag, Value): Mode 0 sets, 1 gets setting Flag.
int b_dollar_prolog_flag_3(machine *m);
// debug(Op, Arg): the debugger's flags and the spy bit of a predicate.
int b_debug_2(machine *m);
