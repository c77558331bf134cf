// Handle terms gapicgc(Id), through which logic programs name objects of the heap, and the
// argument reader of data constructors that accept an initialisation term f(...).
#include <iostream>
#include <string>

#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "gapic/term_access.h"

namespace {

// Builds gapicgc(_) into t, its argument into a, and binds the argument to id.
bool build_handle(int id, long t, long a) {
    if (_gapic_functor_gapicgc_1 == nullptr) {
        std::cerr << "bridgelib: handle built before the bridge's start-up\n";
        return false;
    }
    if (!gapic_heap_room(2)) return false;
    const term_cell s = gapic_build_struct(gapic_symbol_cell(_gapic_functor_gapicgc_1));
    gapic_ref(t) = s;
    gapic_ref(a) = deref(cell_ptr(s)[1]);
    return gapic_bind_int(a, id);
}

}  // namespace

long IntToPrologID(int id) {
    const long a = gapic_push_ref();
    const long t = gapic_push_ref();
    build_handle(id, t, a);
    return t;
}

void IntToPrologID(int id, long t) { build_handle(id, t, gapic_push_ref()); }

void IntToPrologID(int id, long t, long a) { build_handle(id, t, a); }

// Handles hold an integer id; gapicgc(X) with anything else in X is no handle.
int PrologIDToInt(long t, int *out) {
    if (_gapic_functor_gapicgc_1 == nullptr) return 0;
    const term_cell c = gapic_value(t);
    if (!is_structure(c)) return 0;
    const term_cell *s = cell_ptr(c);
    if (s[0] != gapic_symbol_cell(_gapic_functor_gapicgc_1)) return 0;
    const term_cell arg = deref(s[1]);
    if (!is_int(arg)) return 0;
    gapic_push_ref(arg);
    *out = int_value(arg);
    return 1;
}

long GetTermArgForConstruct(const char *who, long t, const GAPIC_functor &f, int n) {
    const std::string failure = std::string(who != nullptr ? who : "") +
                                "GetTermArgForConstruct: incorrect top functor";
    const long r = gapic_push_ref();
    const term_cell c = gapic_value(t);
    if (!is_atom(c) && !is_structure(c)) {
        std::cerr << "Term is not an atom nor a structure\n";
        throw GapicObjectCreationError(failure.c_str());
    }
    const term_cell symbol = is_atom(c) ? c : *cell_ptr(c);
    if (symbol != f.cell()) throw GapicObjectCreationError(failure.c_str());
    if (is_atom(c)) {
        std::cerr << "Not that many arguments in functor\n";
        return r;
    }
    const term_cell *s = cell_ptr(c);
    if (n < 1 || static_cast<uint32_t>(n) > structure_arity(s[0])) {
        std::cerr << "Not that many arguments in functor\n";
        return r;
    }
    gapic_ref(r) = deref(s[n]);
    return r;
}
