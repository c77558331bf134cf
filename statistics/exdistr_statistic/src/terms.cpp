#include "terms.h"

#include <iostream>

#include "gapic/collectable.h"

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
    if (n < 1 || static_cast<uint32_t>(n) > structure_arity(s[0])) return false;
    *out = gapic_push_ref(deref(s[n]));
    return true;
}

namespace {

// error(instantiation_error, _), raised as it is.
gapic_error instantiation_error() {
    if (!gapic_heap_room(3)) throw gapic_error::resource_error("memory");
    const term_cell ball = gapic_build_struct(functor_header_cell(0, 2, "error"));
    cell_ptr(ball)[1] = atom_cell(0, "instantiation_error");
    return gapic_error::ball(gapic_push_ref(ball));
}

}  // namespace

long proper_list_length(long t) {
    // The walk stops at a cycle, so a cyclic list ends on one of its own pairs.
    const list_skip walked = skip_list_pairs(gapic_value(t));
    const term_cell tail = deref(walked.tail);
    if (is_unbound(tail) || is_attvar_term(tail)) throw instantiation_error();
    if (tail != nil_atom) throw gapic_error::type_error("list", t);
    return static_cast<long>(walked.pairs);
}

std::vector<long> list_elements(long list) {
    std::vector<long> elements;
    elements.reserve(static_cast<size_t>(proper_list_length(list)));
    for (term_cell c = gapic_value(list); is_list(c); c = deref(list_pair(c)[1]))
        elements.push_back(gapic_push_ref(deref(list_pair(c)[0])));
    return elements;
}

bool handle_id(long t, int *id) { return PrologIDToInt(t, id) == 1; }

void refuse_creation(const char *who, const std::string &what) {
    throw GapicObjectCreationError((std::string(who) + ": " + what).c_str());
}

void complain(const char *who, const std::string &what) { std::cerr << who << ": " << what << std::endl; }

}  // namespace nodemetrics
