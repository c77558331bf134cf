/*
 * Holds the one shared settings object, and the reset that restores its start-up defaults.
 */
#include "code/code_state.h"

code_room_state code_state;

void reset_code_state() { code_state = code_room_state{}; }
