// Growth of the trail, the choicepoint stack and the local stack. Each area of n words becomes
// one of 2n + 4 words and every pointer into it is rewritten, so execution goes on as if the
// area had always been that large. Callers test the area's limit and grow before they push.
#pragma once

#include "logicore/machine.h"

extern "C" {

// Grows the trail. Native code that binds variables calls it when TR is above the trail limit.
void deal_with_tr_overflow(machine *m);

}  // extern "C"

// Grows the choicepoint stack (called when B lies above the choicepoint limit).
void expand_choicepoint_stack(machine *m);
// Grows the local stack (called when the local top lies below the local limit).
void expand_local_stack(machine *m);
