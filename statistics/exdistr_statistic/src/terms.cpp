/*
 * Implements the term helpers declared in terms.h on top of the gapic term layer: kind tests that
 * answer false instead of raising, argument and list access through new term references, handle-id
 * lookup, and the library's two error paths, a thrown creation error and a message on the error
 * stream.
 */
#include "terms.h"

#include <cmath>
#include <iostream>

#include "gapic/collectable.h"
#include "gapic/predicate_table.h"

namespace nodemetrics {

term_cell functor_cell(const char *name, int arity) { return functor_header_cell(0, arity, name); }

bool int_of(long t, int *out) {
    const term_cell c = gapic_value(t);
    if (!is_int(c)) return false;
    *out = int_value(c);
    return true;
}

bool float_of(long t, double *out) {
    const term_cell c = gapic_value(t);
    if (!is_float_term(c)) return false;
    *out = float_at(cell_ptr(c));
    return true;
}

bool arg_of(long t, int n, long *out) {
    const term_cell c = gapic_value(t);
    if (!is_structure(c)) return false;
    const term_cell *s = cell_ptr(c);
    // Arguments count from 1 up to the arity, e.g. arity 2 and n = 3 give false.
    if (n < 1 || static_cast<uint32_t>(n) > structure_arity(s[0])) return false;
    *out = gapic_push_ref(deref(s[n]));
    return true;
}

long proper_list_length(long t) { return gapic_proper_list_length(t); }

std::vector<long> list_elements(long list) { return gapic_proper_list_elements(list); }

// PrologIDToInt signals success with 1.
bool handle_id(long t, int *id) { return PrologIDToInt(t, id) == 1; }

void refuse_creation(const char *who, const std::string &what) {
    throw GapicObjectCreationError((std::string(who) + ": " + what).c_str());
}

double finite_setting(const char *who, const char *what, double v) {
    if (!std::isfinite(v))
        refuse_creation(who, std::string(what) + " is not a finite number: " + gapic::non_finite_text(v));
    return v;
}

void complain(const char *who, const std::string &what) { std::cerr << who << ": " << what << std::endl; }

}  // namespace nodemetrics
