// Built-in instructions backed by functions: the table of functions by opcode, and how a
// function finds its arguments.
#pragma once

#include <cstddef>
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

// An error that a built-in function raises beside its result (which it gives as for a failure):
// the emulator throws it as soon as the function returns, so that the innermost catch/3 around
// the built-in sees it. Raising clears the live heap limit of m, so that a heap test that comes
// first sees it too.
enum class builtin_raise : int32_t {
    none,
    max_atom_length,  // error(representation_error(max_atom_length), _)
};
void raise_from_builtin(machine *m, builtin_raise what);
bool builtin_raise_pending();
// The raised error, cleared; none when there is none.
builtin_raise take_builtin_raise();

// The longest name an atom made at run time may have: atom_length/2 gives it as a small integer.
constexpr size_t MAX_ATOM_LENGTH = SMALL_INT_MAX;
// Whether a built-in may make an atom of a name length bytes long; when not, it has raised
// representation_error(max_atom_length) and is to return as for a failure.
bool atom_length_allowed(machine *m, size_t length);
