/*
 * Keeps the numbers of the symbols listed in interned_symbols.h: the first request for one looks
 * it up in module 0 by its name, stores the result in a slot and returns the stored number from
 * then on. The name tables are expanded from the same X-macro lists as the id enums, so an id's
 * integer value indexes its own name and arity. Every slot starts empty when the static slots
 * object is constructed, and the error_builtin and '$wake_resume' functors are kept by arity in
 * their own arrays.
 */
#include "core/interned_symbols.h"

#include "logicore/symbols.h"

namespace {

// Entries follow the list's order, which is also the enum's order, so
// ATOM_NAMES[static_cast<int>(id)] is that id's name.
constexpr const char *ATOM_NAMES[] = {
#define INTERNED_ATOM_NAME(id, name) name,
    ENGINE_INTERNED_ATOMS(INTERNED_ATOM_NAME)
#undef INTERNED_ATOM_NAME
};

struct functor_name {
    const char *name;
    int32_t arity;
};
constexpr functor_name FUNCTOR_NAMES[] = {
#define INTERNED_FUNCTOR_NAME(id, name, arity) {name, arity},
    ENGINE_INTERNED_FUNCTORS(INTERNED_FUNCTOR_NAME)
#undef INTERNED_FUNCTOR_NAME
};

constexpr int ATOM_COUNT = sizeof ATOM_NAMES / sizeof ATOM_NAMES[0];
constexpr int FUNCTOR_COUNT = sizeof FUNCTOR_NAMES / sizeof FUNCTOR_NAMES[0];
// Marks a number slot as not looked up yet; each getter compares a slot against it before calling
// the lookup.
constexpr int32_t NOT_YET = -1;

// The kept numbers; NOT_YET until first use.
struct interned_slots {
    int32_t atoms[ATOM_COUNT];
    term_cell atom_cells[ATOM_COUNT];
    int32_t functors[FUNCTOR_COUNT];
    int32_t error_builtins[ERROR_BUILTIN_MAX_ARITY + 1];
    int32_t wake_resumes[WAKE_RESUME_MAX_ARITY + 1];

    interned_slots() {
        for (int32_t &a : atoms) a = NOT_YET;
        // Atom cells use 0 rather than NOT_YET as their empty mark, and interned_atom_cell tests
        // for 0.
        for (term_cell &c : atom_cells) c = 0;
        for (int32_t &f : functors) f = NOT_YET;
        for (int32_t &f : error_builtins) f = NOT_YET;
        for (int32_t &f : wake_resumes) f = NOT_YET;
    }
};
interned_slots slots;

}  // namespace

int32_t interned_atom(interned_atom_id id) {
    const int k = static_cast<int>(id);
    if (slots.atoms[k] == NOT_YET) slots.atoms[k] = atom_lookup(0, ATOM_NAMES[k]);
    return slots.atoms[k];
}

term_cell interned_atom_cell(interned_atom_id id) {
    const int k = static_cast<int>(id);
    // Goes through interned_atom, so asking for the cell first also fills atoms[k] with the atom
    // number.
    if (slots.atom_cells[k] == 0) slots.atom_cells[k] = checked_atom_cell(interned_atom(id));
    return slots.atom_cells[k];
}

int32_t interned_functor(interned_functor_id id) {
    const int k = static_cast<int>(id);
    if (slots.functors[k] == NOT_YET) slots.functors[k] = func_lookup(0, FUNCTOR_NAMES[k].arity, FUNCTOR_NAMES[k].name);
    return slots.functors[k];
}

int32_t error_builtin_functor(int32_t arity) {
    // Arities outside 0..ERROR_BUILTIN_MAX_ARITY have no slot, so they are looked up again on
    // every call and never stored.
    if (arity < 0 || arity > ERROR_BUILTIN_MAX_ARITY) return func_lookup(0, arity, "error_builtin");
    if (slots.error_builtins[arity] == NOT_YET) slots.error_builtins[arity] = func_lookup(0, arity, "error_builtin");
    return slots.error_builtins[arity];
}

int32_t wake_resume_functor(int32_t arity) {
    if (slots.wake_resumes[arity] == NOT_YET) slots.wake_resumes[arity] = func_lookup(0, arity, "$wake_resume");
    return slots.wake_resumes[arity];
}
