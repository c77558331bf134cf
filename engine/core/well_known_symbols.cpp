// The well-known symbols: interned once at start-up, in a fixed order, into blocks that native
// modules read by position (used_atoms 42 is the atom number of halt, and so on).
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

constexpr int ATOM = -1;
using enum held_as;
using enum block;

// In interning order.
constexpr well_known WELL_KNOWN[] = {
    {"abs", 1, functor_number, atoms, 20},      {"ask", ATOM, atom_number, atoms, 56},
    {"/\\", 2, functor_number, atoms, 5},       {"\\/", 2, functor_number, atoms, 6},
    {"ceiling", 1, functor_number, atoms, 24},  {",", 2, functor_number, atoms, 54},
    {"cos", 1, functor_number, atoms, 25},      {"cutfail", ATOM, atom_number, atoms, 41},
    {"deal_with_sigint", 1, functor_number, atoms, 47},
    {"debug_call", 1, functor_number, atoms, 0},
    {"/", 2, functor_number, atoms, 8},         {"$default", ATOM, tagged_atom, atoms, 53},
    {"$VAR", 1, tagged_functor, atoms, 51},     {".", ATOM, atom_number, atoms, 36},
    {".", 2, functor_number, atoms, 35},        {"dynamic_execute", 1, functor_number, atoms, 1},
    {"error", ATOM, atom_number, atoms, 44},    {"exception", ATOM, atom_number, atoms, 57},
    {"exp", 1, functor_number, atoms, 21},      {"fail", ATOM, atom_number, atoms, 40},
    {"flock", ATOM, atom_number, atoms, 49},    {"fx", ATOM, atom_number, atoms, 28},
    {"fy", ATOM, atom_number, atoms, 29},       {"$$gen_cp", ATOM, atom_number, atoms, 52},
    {"halt", ATOM, atom_number, atoms, 42},     {"//", 2, functor_number, atoms, 9},
    {"<<", 2, functor_number, atoms, 11},       {">>", 2, functor_number, atoms, 12},
    {"lib", ATOM, atom_number, atoms, 48},      {"log", 1, functor_number, atoms, 19},
    {"max", 2, functor_number, atoms, 13},      {"call", 1, functor_number, atoms, 2},
    {"min", 2, functor_number, atoms, 14},      {"mod", 2, functor_number, atoms, 10},
    {"*", 2, functor_number, atoms, 7},         {"\\", 1, functor_number, atoms, 18},
    {"[]", ATOM, atom_number, atoms, 38},       {"no", ATOM, atom_number, atoms, 46},
    {"overwrite", ATOM, atom_number, atoms, 58},
    {"+", 1, functor_number, atoms, 16},        {"+", 2, functor_number, atoms, 3},
    {"**", 2, functor_number, atoms, 15},       {"round", 1, functor_number, atoms, 22},
    {";", 2, functor_number, atoms, 55},        {"sin", 1, functor_number, atoms, 26},
    {"sqrt", 1, functor_number, atoms, 23},     {"-", 1, functor_number, atoms, 17},
    {"-", 2, functor_number, atoms, 4},         {"tan", 1, functor_number, atoms, 27},
    {"trace", ATOM, atom_number, atoms, 43},    {"user", ATOM, atom_number, atoms, 37},
    {"?-", 1, functor_number, atoms, 50},       {"warn", ATOM, atom_number, atoms, 39},
    {"xf", ATOM, atom_number, atoms, 30},       {"xfx", ATOM, atom_number, atoms, 32},
    {"xfy", ATOM, atom_number, atoms, 33},      {"yes", ATOM, atom_number, atoms, 45},
    {"yf", ATOM, atom_number, atoms, 31},       {"yfx", ATOM, atom_number, atoms, 34},
    {"$adpack_disable", ATOM, atom_number, atoms, 59},
    {"$$cf_code", 1, tagged_functor, functors_tagged, 0},
    {"deal_with_alarm", 0, functor_number, functors, 0},
    {"deal_with_wakeup", 2, functor_number, functors, 1},
    {"true", 0, functor_number, functors, 2},
    {"jit_compile", 1, functor_number, atoms, 60},
};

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
    nil_atom = atom_cell(0, "[]");
}
