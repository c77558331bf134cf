// The distance classes: the number distances, the shared approximation and the user predicate.
#include "prolog_flowmatch.h"

#include <cmath>

#include "nested_run.h"

namespace {

// The value of an integer or float term, or false after the invalid-type message.
bool read_number(long t, double *out) {
    const term_cell c = gapic_value(t);
    if (is_int(c)) {
        *out = int_value(c);
        return true;
    }
    if (is_float_term(c)) {
        *out = float_at(cell_ptr(c));
        return true;
    }
    gapic_report_invalid_type();
    return false;
}

bool number_difference(long t1, long t2, double *d) {
    double a, b;
    if (!read_number(t1, &a) || !read_number(t2, &b)) return false;
    *d = std::fabs(a - b);
    return true;
}

}  // namespace

// The bound is ignored. Heap room is checked before exact(D) is built, so a distance with no room
// fails without leaving a partial term. The result is unified, not overwritten: with D = 7.0, a
// given exact(7.0) succeeds and approx(_) fails.
bool ExactPrologFlowmatch::approxDistance(long t1, long t2, long, long result) {
    double d;
    if (!computeDistance(t1, t2, &d) || !gapic_heap_room(5)) return false;
    const term_cell exact = gapic_build_struct(flowmatch_exact_functor());
    cell_ptr(exact)[1] = gapic_build_float(d);
    return gapic_unify(exact, gapic_ref(result));
}

// Integers and floats are both accepted, so this class and the float one return the same value for
// every pair.
bool IntPrologFlowmatch::computeDistance(long t1, long t2, double *d) {
    return number_difference(t1, t2, d);
}

bool FloatPrologFlowmatch::computeDistance(long t1, long t2, double *d) {
    return number_difference(t1, t2, d);
}

// Only the functor header is kept, so argument terms such as the 1 in dist(_, 1, _) are dropped.
// An atom, a number, or a structure of arity 2 or 4 throws before anything is set.
ExactPredicateFlowmatch::ExactPredicateFlowmatch(long term) {
    const term_cell c = gapic_value(term);
    if (!is_structure(c) || structure_arity(*cell_ptr(c)) != 3)
        throw GapicObjectCreationError("Term has invalid type!");
    skeleton.set(*cell_ptr(c));
}

bool ExactPredicateFlowmatch::computeDistance(long t1, long t2, double *d) {
    const term_cell predicate = skeleton.cell();
    long answer = 0;
    // A predicate that has code and fails gives the distance 0.0. A ball leaves as a C++ exception
    // whose term is still on the heap. A refused run was already reported, so it only fails.
    switch (run_nested_distance(predicate, t1, t2, &answer)) {
    case nested_outcome::failed:
        // A predicate without code failed after the engine's warning: no distance then.
        if (entries[header_functor(predicate)] == 0) return false;
        *d = 0.0;
        return true;
    case nested_outcome::answered: {
        const term_cell x = gapic_value(answer);
        // Only a float answer counts. An integer answer such as 3 fails with the invalid-type
        // message.
        if (is_float_term(x)) {
            *d = float_at(cell_ptr(x));
            return true;
        }
        gapic_report_invalid_type();
        return false;
    }
    case nested_outcome::raised:
        throw gapic_error::ball(answer);
    case nested_outcome::refused:
        break;
    }
    return false;
}
