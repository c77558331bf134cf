// Small term helpers of the library: silent kind tests for initialisation terms, list walks and
// the symbols of the terms the library builds.
#pragma once

#include <string>
#include <vector>

#include "gapic/term_access.h"

namespace nodemetrics {

// The structure header of name/arity (module 0).
term_cell functor_cell(const char *name, int arity);

// The value of an integer or float term, without a message when it is of another kind.
bool int_of(long t, int *out);
bool float_of(long t, double *out);
// Argument n (from 1) of a structure into a new reference; false when t is no such structure.
bool arg_of(long t, int n, long *out);
// The number of elements of the proper list in t. A partial list (or an unbound t) raises the
// instantiation error, a cyclic list or any other term type_error(list, L) (gapic_error).
long proper_list_length(long t);
// The elements of the proper list in t, each in a new reference; raises as proper_list_length.
std::vector<long> list_elements(long list);
// The heap-object id of a handle term, or false.
bool handle_id(long t, int *id);

// Refuses a creation: GapicObjectCreationError "<who>: <what>".
[[noreturn]] void refuse_creation(const char *who, const std::string &what);
// A setting of an initialisation term: v when it is a finite number, else the creation of `who`
// is refused with "<who>: <what> is not a finite number: <v>" (a NaN or an infinity compares
// with nothing as a setting must).
double finite_setting(const char *who, const char *what, double v);

// A message of the library on the error stream: "<who>: <what>" and a line end.
void complain(const char *who, const std::string &what);

// Unifies the term in reference `built` with the one in `out`.
inline bool unify_into(long out, long built) { return gapic_unify(gapic_ref(out), gapic_ref(built)); }

// Runs `build` on a fresh variable (which it binds or overwrites) and unifies `out` with the
// result; on failure every binding made since is undone.
template <class Build>
bool build_and_unify(long out, Build build) {
    machine *m = gapic_global_machine;
    const long mark = m->TR - m->trail_start;
    const int32_t woken = m->woken_count;
    const long r = gapic_new_var();
    if (build(r) && unify_into(out, r)) return true;
    untrail_to(m, m->trail_start + mark);
    m->woken_count = woken;
    return false;
}

}  // namespace nodemetrics
