// The library's start-up predicate and the symbol records it creates.
#pragma once

#include "logicore/machine.h"

// Symbol records (each a pointer to a record holding one symbol slot index), null before the
// start-up predicate has run.
extern int *g_atom_none;       // the atom none, for absent values
extern int *g_global_atom;     // scratch slot: the last atom key read
extern int *g_global_functor;  // a slot initially [], used by no predicate

extern "C" int gapic_module_init_statistics_exdistr_statistic_nodemetrics(machine *m);
