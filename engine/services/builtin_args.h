// What the built-in functions share: finding their arguments through the instruction's operand
// bytes, binding output arguments, building small terms at the heap top and asking for heap
// room before building more.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

// The register that holds argument k (k from 1) of the built-in instruction at saved P: the byte
// at saved P + 3 + k names it.
inline term_cell &builtin_arg(machine *m, int k) {
    const auto *operands = reinterpret_cast<const uint8_t *>(m->saved_P);
    return m->A[operands[3 + k]];
}

// Dereferenced (form a) argument k.
inline term_cell builtin_deref(machine *m, int k) { return deref(builtin_arg(m, k)); }

// An output argument: bound when unbound, else unified with value. Returns 1 or 0.
int bind_or_unify(machine *m, term_cell arg, term_cell value);

// A new float at H; returns the reference to its header.
term_cell push_float(machine *m, double value);

// True when cells more cells fit below the heap limit, after a heap collection when one is
// available; the registers named by the first arity operands are kept by the collection, which
// may move the heap: what was dereferenced before has to be dereferenced again. When no room can
// be had, returns false with the heap's error raised (the emulator throws it as the built-in
// returns); with --noise, a message names who asked.
bool heap_room(machine *m, int arity, int64_t cells, const char *who);
// heap_room with the registers A1 to A(live) kept, for a caller that is not a built-in instruction.
bool heap_room_keeping(machine *m, int live, int64_t cells, const char *who);
// The highest register number among the first arity operands of the instruction at saved P.
int live_registers(machine *m, int arity);

// The atom '[]'.
inline term_cell nil_cell() { return nil_atom; }
