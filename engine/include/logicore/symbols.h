// Symbol tables: atoms, functors and modules, interned once for the whole process and named by
// small numbers. Native modules index the exported tables directly, so the layouts below are part
// of the engine's contract.
#pragma once

#include <cstdint>

#include "logicore/term.h"
#include "logicore/well_known.h"

// One atom: the module it belongs to and its name in the character pool. Entry 0 of every segment
// is not an atom: its module field holds the segment's capacity.
struct atom_entry {
    int32_t module;
    char *name;
};

// One functor: Name/Arity of a module. flags is 0 at creation; FUNCTOR_PROTECTED marks a
// protected predicate.
struct functor_entry {
    int32_t arity;
    int32_t module;
    char *name;
    unsigned char flags;
};

constexpr unsigned char FUNCTOR_PROTECTED = 2;

constexpr int ATOM_SEGMENT_COUNT = 1024;
constexpr int32_t ATOM_SEGMENT_SPAN = 0x80000;  // atom number = segment * span + index
constexpr int ATOM_SEGMENT_SHIFT = 19;
constexpr int32_t FIRST_ATOM_SEGMENT_SIZE = 4096;
constexpr int32_t FUNCTOR_TABLE_STEP = 6000;
constexpr int USED_ATOMS_WORDS = 61;
constexpr int USED_FUNCTORS_WORDS = 3;

extern "C" {

// --- exported data ----------------------------------------------------------------------------
extern atom_entry *atomi1tab[ATOM_SEGMENT_COUNT];  // segment pointers; unused ones are null
extern functor_entry *functab;  // moves when it grows: always read through this variable
extern uint32_t *entries;       // code address (32-bit) of each functor's predicate, or 0
extern term_cell nil_atom;      // the tagged atom [] of module 0
extern int32_t used_atoms[USED_ATOMS_WORDS];
extern int32_t used_functors[USED_FUNCTORS_WORDS];
extern term_cell used_functors_tagged;

// --- exported functions -----------------------------------------------------------------------
// The atom number of name in module, created when new.
int32_t atom_lookup(int32_t module, const char *name);
// The functor number of name/arity in module, created when new.
int32_t func_lookup(int32_t module, int32_t arity, const char *name);

}  // extern "C"


// --- engine-side interface --------------------------------------------------------------------
// Creates the character pool, the loader's temporary symbol table, the first atom segment, the
// atom and functor hash tables, functab, entries and the loader's label arrays. Once, at start.
void init_symbol_tables();
// Creates the module table (module 0 is created by the first module_index call) and its hash.
void init_module_table();

// entries[func_lookup(...)]: the predicate's code address or 0.
uint32_t pred_entry_lookup(int32_t module, int32_t arity, const char *name);
// The module number of the module named by an atom number, created when new.
int32_t module_index(int32_t atom_number);
// Copies length bytes of text plus a NUL into the character pool; the copy never moves.
char *charpool_add(int32_t length, const char *text);

int32_t atom_hash(const char *text, int32_t length, int32_t module);
int32_t functor_hash(const char *text, int32_t length, int32_t arity, int32_t module);

// The entry of an atom number; null when no atom has that number.
atom_entry *atom_entry_of(int32_t atom_number);
inline const char *atom_name(int32_t atom_number) { return atom_entry_of(atom_number)->name; }
inline const char *atom_cell_name(term_cell c) { return atom_name(atom_number_of(c)); }

// The empty list: nil_atom, or an atom named [] of another module, which ends a list as well.
inline bool is_nil(term_cell c) {
    if (c == nil_atom) return true;
    if (!is_atom(c)) return false;
    const char *name = atom_cell_name(c);
    return name[0] == '[' && name[1] == ']' && name[2] == '\0';
}

// Tagged cells of interned symbols. They end the process when the number cannot be put into a
// cell (atom number 2^27 or more, functor number 2^20 or more).
term_cell atom_cell(int32_t module, const char *name);
term_cell functor_header_cell(int32_t module, int32_t arity, const char *name);
term_cell checked_atom_cell(int32_t atom_number);
term_cell checked_functor_header(int32_t functor_number);

// The arity of a structure from its header, reading the functor table when the field is 0.
inline uint32_t structure_arity(term_cell header) {
    const uint32_t field = header_arity_field(header);
    return field != 0 ? field : static_cast<uint32_t>(functab[header_functor(header)].arity);
}

// Counts of what exists so far.
int32_t atom_count();
int32_t functor_count();
int32_t functor_capacity();
int32_t module_count();
// The atom number of module m's name.
int32_t module_name_atom(int32_t module);
// Buckets in use by the atom and functor hash tables (their size; grows by doubling).
uint32_t atom_hash_buckets();
uint32_t functor_hash_buckets();
uint32_t module_hash_buckets();

// Lowest start address of the code-zone segments; the code zone registers a function giving it.
// Without one, 0 is used.
void set_code_zone_low_address(uint32_t (*lowest_segment_start)());
// Name (tagged atom of module 0) and arity (tagged integer) of the predicate that owns a code
// address: the one whose entry is the highest at or below it and above the code zone's start.
void code_owner_name_arity(uint32_t code_address, term_cell *name, term_cell *arity);

// The loader's tables, created by init_symbol_tables with malloc (the loader may realloc them):
// the temporary symbol table (one word per symbol of a section), the label table and the
// clause-address array (code addresses), each with its capacity.
constexpr int32_t TEMP_SYMBOL_TABLE_SIZE = 1000;
constexpr int32_t LOADER_LABEL_COUNT = 63;
struct loader_table_state {
    uint32_t *tempsymbtab = nullptr;
    int32_t tempsymbtab_capacity = 0;
    uint32_t *label_table = nullptr;
    int32_t label_table_capacity = 0;
    uint32_t *clause_address_table = nullptr;
    int32_t clause_address_capacity = 0;
};
extern loader_table_state loader_tables;

// Fills used_atoms, used_functors and used_functors_tagged in their fixed order, interning each
// symbol in module 0, and keeps the tagged yes and no atoms and the three order atoms.
void intern_well_known_symbols();
extern term_cell yes_atom_cell;
extern term_cell no_atom_cell;
// The tagged atoms <, = and > that compare/3 answers, at index order + 1 (order -1, 0 or 1).
extern term_cell order_atom_cells[3];
