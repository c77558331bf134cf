// Process-wide state of the emulator beside the machine record: the debugger's mode flags and
// the query-pack words that every entry clears. Beside the emulator, the debug built-ins, the
// pack tables, the loader, the code printer and the heap collector read and set them.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

constexpr unsigned char FUNCTOR_SPIED = 1;

// The emulator's process-wide state.
struct emulator_room_state {
    // Debugger modes (debug/2): while skip is set nothing enters the debugger; trace enters it
    // at every predicate; leap and debug enter it for spied predicates (bit 0 of their functor
    // flags).
    int debug_skip_flag = 0;
    int debug_trace_flag = 0;
    int debug_leap_flag = 0;
    int debug_debug_flag = 0;
    // The current flock index: the one the loaders add tables to, and the innermost running
    // flock pack's. Cleared by every entry into the emulator, restored when a nested run
    // returns.
    int32_t current_flock_index = 0;
};
extern emulator_room_state emulator_state;
// Puts the emulator's state back as it is at start-up (debugger off, no query pack).
void reset_emulator_state();
