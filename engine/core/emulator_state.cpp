// The emulator's process-wide state, kept here because every room that runs or walks code
// reads it.
#include "core/emulator_state.h"

emulator_room_state emulator_state;

void reset_emulator_state() { emulator_state = emulator_room_state{}; }
