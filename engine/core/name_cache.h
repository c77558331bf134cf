// Constant-time mappings between atoms and the functors they name, for the built-ins that take
// terms apart and build them by name (functor/3, =../2, callable/1, call/N).
#pragma once

#include <cstdint>

// The functor named by an atom (in the atom's module) with an arity, created when new.
int32_t functor_of_atom(int32_t atom_number, int32_t arity);
// The atom that names a functor, in the functor's module.
int32_t name_atom_of_functor(int32_t functor_number);
