// Built-in instructions backed by functions: the table of functions by opcode, and how a
// function finds its arguments.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

using builtin_function = int (*)(machine *);

// Binds the function of a built-in instruction (opcode 225..360). Modules call it from a static
// initialiser; returns true so that the call can initialise a constant.
bool register_builtin_function(int opcode, builtin_function function);
// The bound function, or null.
builtin_function builtin_function_of(int opcode);

// Argument k (from 1) of the built-in instruction at saved P: the content of the register whose
// number is the instruction's byte 3 + k.
inline term_cell builtin_argument(const machine *m, int k)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(m->saved_P);
    return m->A[bytes[3 + k]];
}
