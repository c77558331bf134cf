// Process-wide state of the emulator beside the machine record: the debugger's mode flags, the
// query-pack words that every entry clears, and the services the instructions call for room.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

// Debugger modes (debug/2): while skip is set nothing enters the debugger; trace enters it at
// every predicate; leap and debug enter it for spied predicates (bit 0 of their functor flags).
extern int debug_skip_flag;
extern int debug_trace_flag;
extern int debug_leap_flag;
extern int debug_debug_flag;
constexpr unsigned char FUNCTOR_SPIED = 1;

// Query-pack words: the innermost flock choicepoint (a cell offset from the choicepoint stack's
// start) and the current flock index. Cleared by every entry into the emulator, restored when a
// nested run returns.
extern int32_t innermost_flock_choicepoint;
extern int32_t current_flock_index;

// Makes at least cells free cells above H, A1 .. A(live) being roots. The heap collector
// provides it; without one, running out of heap ends the process.
void heap_overflow(machine *m, int live_registers, int cells);

// The goal term of functor f built from A1 .. A(arity) at H (no heap test).
term_cell build_goal_term(machine *m, int32_t functor);
