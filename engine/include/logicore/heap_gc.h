// The heap garbage collector and the room service built on it. A collection keeps every cell
// the computation can still reach (now or after backtracking), moves the live cells to the low
// end of the heap (or into a heap about twice as large) and rewrites every pointer into the
// heap: registers, frames, the trail, the record database, the woken goals, the term
// references and the symbol slots. Anything else a caller holds into the heap is stale after
// a call of these functions and must be reloaded.
#pragma once

#include <cstdint>
#include <string>

#include "logicore/machine.h"

// Collects the heap. A1 .. A(live_registers) are roots; on return at least cells free cells lie
// between H and the heap limit, unless the heap's resource_error(memory) has been raised
// (logicore/stacks.h): when the heap may not or cannot grow further, or no memory is left for
// the collection itself (the heap is then left as it was). The caller throws that error.
void heap_overflow(machine *m, int live_registers, int cells);
// The bytes the engine's memory can serve for a machine's areas as it stands: all it has free
// but a sixth, left to the code zone and the growth of the stacks.
int64_t machine_room_bytes();
// The largest heap, in cells, that room serves beside stacks of stack_bytes: a collection of a
// full heap needs as much again to copy it into (a growing heap, the old one beside the new).
int64_t largest_servable_heap_cells(int64_t stack_bytes = 0);
// Sets the heap limit (and the live one, unless an event waits): the margin below the heap's
// end and the reserve for the heap's resource error, which is given up while that error
// unwinds.
void set_heap_limit(machine *m);
// The size a heap that outgrew what it holds shrinks back towards: the machine's start heap.
void set_start_heap_cells(int64_t cells);
// The processor clock (microseconds) by which the collector weighs the time collections take
// against the program's; nullptr restores the process's own. For tests.
void set_heap_clock(int64_t (*clock_us)());
// The heap limit set_heap_limit gives m.
term_cell *heap_limit_of(const machine *m);

extern "C" {

// For native code that is about to build cells cells on the heap: returns 1 when that many
// cells are free above H, collecting or enlarging the heap when needed (A1 .. A(live_registers),
// the term references and the symbol slots are kept and rewritten). Returns 0 when the room
// cannot be had, with the heap's resource_error(memory) raised (the emulator throws it when the
// built-in or foreign predicate returns): when no memory is left, and when the request is
// impossible (negative or larger than any heap, which also writes a message on the machine's
// error stream); the machine is then unchanged apart from a cleaned trail. A collection whose
// live cells reach into the heap's reserve raises the error too, and returns 1.
int heap_ensure_free(machine *m, int live_registers, int64_t cells);

}  // extern "C"

// Checks the heap and every root after a collection: every heap cell well-formed, every
// reference inside the heap, the trail, the choicepoints' saved H, TR and E, the woken goals,
// the records, the term references and A1 .. A(live_registers). Returns an empty string when
// all is well, else a description of the first fault. Debug builds run it after each
// collection and end the process on a fault.
std::string heap_verify(const machine *m, int live_registers);
