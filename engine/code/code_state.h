// The code room's settings: how the loader treats what it loads, and whether the code zone is
// collected. Start-up options and flag built-ins set them; tests put them back with the reset.
#pragma once

#include <cstdint>

enum : int { OVERWRITE_ASK = 0, OVERWRITE_ALWAYS = 1, OVERWRITE_REFUSE = 2 };

struct code_room_state {
    // What -O / -Oe ask of protected predicates.
    int overwrite_option = OVERWRITE_ASK;
    // Whether code is loaded for the debugger (debug/2).
    int debug_code_setting = 0;
    // Whether loaded predicates become protected (pred_protection/1).
    int protect_setting = 0;
    // While set, the loader loads only the predicates (functor numbers) it accepts and stops at
    // any other (example sets load code that may define their own predicates only).
    bool (*loaded_predicate_filter)(int32_t functor) = nullptr;
    // While set (a user's file loaded after start-up), a malformed code file throws
    // broken_code_file instead of ending the process.
    bool broken_code_recoverable = false;
    // The functor of the protected predicate whose overwrite the loader refused last (-1: none).
    int32_t refused_functor = -1;
    // 0 with --nocodegc: the code zone is never collected.
    int codegc_flag = 1;
};
extern code_room_state code_state;
// Puts the settings back as they are at start-up.
void reset_code_state();
