// Random numbers, op/3, and the built-ins that convert between atoms, numbers and code lists,
// concatenate atoms and move names between modules.
#pragma once

#include <cstdint>

#include "logicore/logicore.h"

// random(Low, High, R) and c_random(Low, High, R): R in [Low, High); the flag changes nothing.
int b_random_3(machine *m, int flag);
// srandom(Seed): seeds the generator with the absolute value of Seed.
int b_srandom_1(machine *m);
// The generator's next 32-bit output (MT19937, seeded with 5489 until srandom/1 is called).
uint32_t random_next();

// op(Priority, Type, Name): defines an operator in the operator table.
int b_op_3(machine *m);

int b_name_2(machine *m);
// sub(Atom, Before, Length): Result is the atom of the Length characters of Atom after the
// first Before; fails for other arguments or a piece outside the atom. Costs the piece only.
int sub_atom_piece(machine *m, term_cell spec, term_cell result);
// find(Atom, Sub, From): Result is the first place at or after From where Sub starts in Atom;
// fails when there is none or for other arguments.
int sub_atom_place(machine *m, term_cell spec, term_cell result);
int b_atom_concat_ggf_3(machine *m);
int b_add_module_3(machine *m);
int b_module_2(machine *m);
