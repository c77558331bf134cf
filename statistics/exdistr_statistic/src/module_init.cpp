// The library's start-up predicate.
#include "nodemetrics/module_symbols.h"

#include <iostream>

#include "gapic/collectable.h"
#include "gapic/term_access.h"

int *g_atom_none = nullptr;
int *g_global_atom = nullptr;
int *g_global_functor = nullptr;

// Relies on the bridge's start-up having run (it sets the machine the slots are taken from).
int gapic_module_init_statistics_exdistr_statistic_nodemetrics(machine *) {
    if (gapic_global_machine == nullptr) {
        std::cerr << "nodemetrics: the bridge's start-up has not run" << std::endl;
        return 0;
    }
    g_atom_none = gapic_take_symbol();
    gapic_global_machine->symbol_slots[*g_atom_none] = make_atom(atom_lookup(0, "none"));
    g_global_atom = gapic_take_symbol();
    g_global_functor = gapic_take_symbol();
    GAPICRegisterAllTypes();
    return 1;
}
