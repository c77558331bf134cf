// The well-known symbols: interned once at start-up, in a fixed order, into blocks that native
// modules read by position (used_atoms[WK_halt] is the atom number of halt, and so on).
#include "logicore/symbols.h"

namespace {

enum class held_as { atom_number, functor_number, tagged_atom, tagged_functor };
enum class block { atoms, functors, functors_tagged };

struct well_known {
    const char *name;
    int32_t arity;  // -1 for an atom
    held_as kind;
    block where;
    int position;
};

using enum held_as;
using enum block;

// In interning order.
constexpr well_known WELL_KNOWN[] = {
#define WELL_KNOWN_ROW(id, name, arity, held, where, position) {name, arity, held, where, position},
    LOGICORE_WELL_KNOWN_SYMBOLS(WELL_KNOWN_ROW)
#undef WELL_KNOWN_ROW
};

// Every position of a block is taken by exactly one row.
constexpr bool block_filled_once(block where, int size) {
    for (int position = 0; position < size; ++position) {
        int rows = 0;
        for (const well_known &w : WELL_KNOWN) rows += w.where == where && w.position == position;
        if (rows != 1) return false;
    }
    int rows = 0;
    for (const well_known &w : WELL_KNOWN) rows += w.where == where;
    return rows == size;
}
static_assert(block_filled_once(atoms, USED_ATOMS_WORDS));
static_assert(block_filled_once(functors, USED_FUNCTORS_WORDS));
static_assert(block_filled_once(functors_tagged, 1));

int32_t value_of(const well_known &w) {
    switch (w.kind) {
    case atom_number: return atom_lookup(0, w.name);
    case functor_number: return func_lookup(0, w.arity, w.name);
    case tagged_atom: return static_cast<int32_t>(atom_cell(0, w.name));
    case tagged_functor: return static_cast<int32_t>(functor_header_cell(0, w.arity, w.name));
    }
    return 0;
}

}  // namespace

void intern_well_known_symbols() {
    for (const well_known &w : WELL_KNOWN) {
        const int32_t value = value_of(w);
        switch (w.where) {
        case atoms: used_atoms[w.position] = value; break;
        case functors: used_functors[w.position] = value; break;
        case functors_tagged: used_functors_tagged = static_cast<term_cell>(value); break;
        }
    }
    yes_atom_cell = atom_cell(0, "yes");
    no_atom_cell = atom_cell(0, "no");
    order_atom_cells[0] = atom_cell(0, "<");
    order_atom_cells[1] = atom_cell(0, "=");
    order_atom_cells[2] = atom_cell(0, ">");
    nil_atom = atom_cell(0, "[]");
}
