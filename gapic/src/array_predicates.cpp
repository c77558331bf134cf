// Foreign predicates of the arrays. A1 is always the handle. An argument of the wrong kind, an
// index outside the array or a negative size is reported and the predicate fails without
// changing the array. A size or an integer element the engine's integers could not give back,
// and a cyclic list, are raised as errors, again without changing the array.
#include <iostream>

#include "gapic/arrays.h"
#include "gapic/bridge_predicates.h"
#include "gapic/foreign.h"
#include "gapic/predicate_table.h"

namespace {

template <class W>
typename W::basic_type *array_of(long handle, const char *who) {
    return gapic_handle_arg<W>(who, 1, handle);
}

// Reads a scalar argument of the array's element kind (integers for int_array, floats for
// float_array; an integer is not taken for a float).
bool read_scalar(long t, int *out) { return gapic_get_int(t, out); }
bool read_scalar(long t, double *out) { return gapic_get_float(t, out); }
bool bind_scalar(long t, int v) { return gapic_bind_int(t, v); }
bool bind_scalar(long t, double v) { return gapic_bind_float(t, v); }

// The predicates shared by int_array and float_array.
template <class W>
struct scalar_array_predicates {
    using array = typename W::basic_type;
    using value_type = typename array::value_type;

    static bool pushback(const char *who) {
        const long h = gapic_arg(1);
        value_type v;
        if (!read_scalar(gapic_arg(2), &v)) return false;
        array *a = array_of<W>(h, who);
        if (a == nullptr) return false;
        refuse_size(static_cast<int64_t>(a->getSize()) + 1);
        a->pushback(v);
        return true;
    }

    static bool get(const char *who) {
        const long h = gapic_arg(1);
        const long out = gapic_arg(3);
        int i;
        if (!gapic_get_int(gapic_arg(2), &i)) return false;
        array *a = array_of<W>(h, who);
        if (a == nullptr) return false;
        if (i < 0 || i >= a->getSize()) return gapic_report_index(who, 2, i);
        return bind_scalar(out, a->values[static_cast<size_t>(i)]);
    }

    // set (add = false) and add_value (add = true): grow to index+1, then store or add.
    static bool store(const char *who, bool add) {
        const long h = gapic_arg(1);
        int i;
        value_type v;
        if (!gapic_get_int(gapic_arg(2), &i) || !read_scalar(gapic_arg(3), &v)) return false;
        array *a = array_of<W>(h, who);
        if (a == nullptr) return false;
        if (i < 0) return gapic_report_index(who, 2, i);
        refuse_size(static_cast<int64_t>(i) + 1);
        const value_type old = i < a->getSize() ? a->values[static_cast<size_t>(i)] : value_type{};
        const value_type stored = add ? checked_add(old, v) : v;
        a->expandTo(i + 1);
        a->values[static_cast<size_t>(i)] = stored;
        return true;
    }

    static bool expand_to(const char *who) {
        const long h = gapic_arg(1);
        int n;
        if (!gapic_get_int(gapic_arg(2), &n)) return false;
        array *a = array_of<W>(h, who);
        if (a == nullptr) return false;
        if (n < 0) return gapic_report_index(who, 2, n);
        a->expandTo(n);
        return true;
    }

    static bool remove_all(const char *who) {
        array *a = array_of<W>(gapic_arg(1), who);
        if (a == nullptr) return false;
        a->values.clear();
        return true;
    }

    static bool get_size(const char *who) {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        array *a = array_of<W>(h, who);
        return a != nullptr && gapic_bind_int(out, a->getSize());
    }

    // Replaces the contents by a proper list; anything else leaves the array as it was.
    static bool set_list(const char *who) {
        const long h = gapic_arg(1);
        const long list = gapic_arg(2);
        array *a = array_of<W>(h, who);
        if (a == nullptr) return false;
        int n;
        if (!list_length(list, &n)) return false;
        refuse_size(n);
        array fresh;
        if (!fresh.PutPrologList(list, 0, n)) return false;
        a->values.swap(fresh.values);
        return true;
    }

    // A size that get_size/2 could not give back as an integer is refused before any change.
    static void refuse_size(int64_t size) {
        if (size > SMALL_INT_MAX) throw gapic_error::representation_error("max_integer");
    }
    // A sum that the engine's integers cannot hold is refused before it is stored.
    static int checked_add(int a, int b) {
        const int64_t sum = static_cast<int64_t>(a) + b;
        if (sum > SMALL_INT_MAX) throw gapic_error::representation_error("max_integer");
        if (sum < SMALL_INT_MIN) throw gapic_error::representation_error("min_integer");
        return static_cast<int>(sum);
    }
    static double checked_add(double a, double b) { return a + b; }
};

using int_predicates = scalar_array_predicates<gapic_int_array_collectable>;
using float_predicates = scalar_array_predicates<gapic_float_array_collectable>;

// A weighted pushback: the term W*V (any compound of two or more arguments).
template <class W>
bool weighted_pushback(const char *who, const char *kind_message) {
    const long h = gapic_arg(1);
    const long element = gapic_arg(2);
    using array = typename W::basic_type;
    typename array::value_type v;
    const gapic_read_result r = array::element::read(gapic_value(element), &v);
    if (r == gapic_read_result::wrong_kind) std::cerr << kind_message;
    if (r != gapic_read_result::ok) return false;
    array *a = array_of<W>(h, who);
    if (a == nullptr) return false;
    a->values.push_back(std::move(v));
    return true;
}

}  // namespace

// Defines the foreign predicate `name`/`arity`; the body sees that indicator as `who`.
#define GAPIC_ARRAY_PREDICATE(name, arity, body)                       \
    int name(machine *m) {                                             \
        static constexpr const char *who = GAPIC_WHO(name);            \
        return gapic_foreign_call(m, who, [] { return body; });        \
    }

// The predicates that int_array and float_array share.
#define GAPIC_SCALAR_ARRAY_PREDICATES(kind)                                                 \
    GAPIC_ARRAY_PREDICATE(kind##_array_pushback, 2, kind##_predicates::pushback(who))       \
    GAPIC_ARRAY_PREDICATE(kind##_array_get, 3, kind##_predicates::get(who))                 \
    GAPIC_ARRAY_PREDICATE(kind##_array_set, 3, kind##_predicates::store(who, false))        \
    GAPIC_ARRAY_PREDICATE(kind##_array_add_value, 3, kind##_predicates::store(who, true))   \
    GAPIC_ARRAY_PREDICATE(kind##_array_expand_to, 2, kind##_predicates::expand_to(who))     \
    GAPIC_ARRAY_PREDICATE(kind##_array_remove_all, 1, kind##_predicates::remove_all(who))   \
    GAPIC_ARRAY_PREDICATE(kind##_array_get_size, 2, kind##_predicates::get_size(who))       \
    GAPIC_ARRAY_PREDICATE(kind##_array_set_list, 2, kind##_predicates::set_list(who))

#define GAPIC_WEIGHTED_ARRAY_PUSHBACK(kind)                                                 \
    GAPIC_ARRAY_PREDICATE(weighted_##kind##_array_pushback, 2,                              \
                          weighted_pushback<gapic_weighted_##kind##_array_collectable>(     \
                              who, "weighted_" #kind "_array::pushback: arg 1,2 is not of correct type\n"))

GAPIC_SCALAR_ARRAY_PREDICATES(int)
GAPIC_SCALAR_ARRAY_PREDICATES(float)

GAPIC_WEIGHTED_ARRAY_PUSHBACK(int)
GAPIC_WEIGHTED_ARRAY_PUSHBACK(float)
GAPIC_WEIGHTED_ARRAY_PUSHBACK(atom)

int atom_array_pushback(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(atom_array_pushback), [] {
        const long h = gapic_arg(1);
        const long element = gapic_arg(2);
        if (!is_atom(gapic_value(element))) {
            std::cerr << "atom_array::pushback: arg 1 is not of correct type\n";
            return false;
        }
        atom_array *a = array_of<gapic_atom_array_collectable>(h, GAPIC_WHO(atom_array_pushback));
        if (a == nullptr) return false;
        GAPIC_atom atom;
        atom.set(gapic_value(element));
        a->values.push_back(std::move(atom));
        return true;
    });
}
