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

// --- exhaustion -------------------------------------------------------------------------------
// An area that reaches its bound or finds the arena full raises resource_error(Name) at the
// next heap test, Name naming the area; the heap is "memory".
enum exhaustible_area : int32_t { AREA_MEMORY, AREA_LOCAL, AREA_CHOICEPOINT, AREA_TRAIL, EXHAUSTIBLE_AREAS };
const char *exhaustible_area_name(exhaustible_area area);
// Marks the area exhausted and the error pending (clears the live heap limit of m so that the
// next heap test traps). An area already exhausted and not yet unwound past raises nothing.
void raise_exhaustion(machine *m, exhaustible_area area);
// A request the area refuses (nothing grows): its error is raised even while the area is
// exhausted and not yet unwound past, so that the refusal never passes silently.
void raise_refusal(machine *m, exhaustible_area area);
bool area_exhausted(exhaustible_area area);
// True while a raised error waits for its heap test.
bool exhaustion_pending();
// The area whose error waits, cleared; -1 when none.
int32_t take_pending_exhaustion();
// A throw is unwinding to choicepoint b: exhausted areas are shrunk back to what the state of b
// uses and may raise again.
void settle_exhausted_areas(machine *m, uint32_t *b);
// The largest heap in cells; 0 leaves only the arena's own bound.
void set_heap_bound_cells(int64_t cells);
int64_t heap_bound_cells();
// The largest stack in words (256 MB unless lowered, as tests do).
void set_stack_bound_words(int64_t words);
// Forgets every exhaustion and restores the bounds (tests).
void reset_exhaustion_state();
