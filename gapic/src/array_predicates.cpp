// Foreign predicates of the arrays. A1 is always the handle. An argument of the wrong kind, an
// index outside the array or a negative size is reported and the predicate fails without
// changing the array. A size or an integer element the engine's integers could not give back,
// and a cyclic list, are raised as errors, again without changing the array.
#include <iostream>

#include "gapic/arrays.h"
#include "gapic/bridge_predicates.h"
#include "gapic/predicate_table.h"

namespace gapic_arrays {

using gapic::Call;
using gapic::Float;
using gapic::Int;
using gapic::Term;

constexpr gapic::ArgForm IntArray = gapic::handle<int_array>(&gapic_int_array_type);
constexpr gapic::ArgForm FloatArray = gapic::handle<float_array>(&gapic_float_array_type);
constexpr gapic::ArgForm AtomArray = gapic::handle<atom_array>(&gapic_atom_array_type);
constexpr gapic::ArgForm WeightedIntArray = gapic::handle<weighted_int_array>(&gapic_weighted_int_array_type);
constexpr gapic::ArgForm WeightedFloatArray = gapic::handle<weighted_float_array>(&gapic_weighted_float_array_type);
constexpr gapic::ArgForm WeightedAtomArray = gapic::handle<weighted_atom_array>(&gapic_weighted_atom_array_type);

namespace {

// A scalar argument as the row's form read it: an Int or a Float.
void read_scalar(const Call &call, int i, int *out) { *out = call.integer(i); }
void read_scalar(const Call &call, int i, double *out) { *out = call.real(i); }
bool bind_scalar(long t, int v) { return gapic_bind_int(t, v); }
bool bind_scalar(long t, double v) { return gapic_bind_float(t, v); }

// The predicates shared by int_array and float_array.
template <class Array>
struct scalar_array_predicates {
    using value_type = typename Array::value_type;

    static Array &array(const Call &call) { return *call.as<Array>(1); }
    static value_type scalar(const Call &call, int i) {
        value_type v;
        read_scalar(call, i, &v);
        return v;
    }

    static bool pushback(Call &call) {
        Array &a = array(call);
        refuse_size(static_cast<int64_t>(a.getSize()) + 1);
        a.pushback(scalar(call, 2));
        return true;
    }

    static bool get(Call &call) {
        const Array &a = array(call);
        return call.index_below(2, a.getSize()) && bind_scalar(call.ref(3), a.values[static_cast<size_t>(call.integer(2))]);
    }

    // set (add = false) and add_value (add = true): grow to index+1, then store or add.
    template <bool add>
    static bool store(Call &call) {
        Array &a = array(call);
        const int i = call.integer(2);
        if (i < 0) return call.out_of_range(2, "index", i);
        refuse_size(static_cast<int64_t>(i) + 1);
        const value_type v = scalar(call, 3);
        const value_type old = i < a.getSize() ? a.values[static_cast<size_t>(i)] : value_type{};
        const value_type stored = add ? checked_add(old, v) : v;
        a.expandTo(i + 1);
        a.values[static_cast<size_t>(i)] = stored;
        return true;
    }

    static bool expand_to(Call &call) {
        const int n = call.integer(2);
        if (n < 0) return call.out_of_range(2, "index", n);
        array(call).expandTo(n);
        return true;
    }

    static bool remove_all(Call &call) {
        array(call).values.clear();
        return true;
    }

    static bool get_size(Call &call) { return gapic_bind_int(call.ref(2), array(call).getSize()); }

    // Replaces the contents by a proper list; anything else leaves the array as it was.
    static bool set_list(Call &call) {
        const long list = call.ref(2);
        int n;
        if (!list_length(list, &n)) return false;
        refuse_size(n);
        Array fresh;
        if (!fresh.PutPrologList(list, 0, n)) return false;
        array(call).values.swap(fresh.values);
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

using int_predicates = scalar_array_predicates<int_array>;
using float_predicates = scalar_array_predicates<float_array>;

// A pushback of an element read by the array's own reader (W*V for the weighted arrays); an
// element of the wrong kind is refused with kind_message.
template <class Array, const char *kind_message>
bool pushback_element(Call &call) {
    typename Array::value_type v;
    const gapic_read_result r = Array::element::read(gapic_value(call.ref(2)), &v);
    if (r == gapic_read_result::wrong_kind) std::cerr << kind_message;
    if (r != gapic_read_result::ok) return false;
    call.as<Array>(1)->values.push_back(std::move(v));
    return true;
}

constexpr char weighted_int_kind[] = "weighted_int_array::pushback: arg 1,2 is not of correct type\n";
constexpr char weighted_float_kind[] = "weighted_float_array::pushback: arg 1,2 is not of correct type\n";
constexpr char weighted_atom_kind[] = "weighted_atom_array::pushback: arg 1,2 is not of correct type\n";
constexpr char atom_kind[] = "atom_array::pushback: arg 1 is not of correct type\n";

}  // namespace

namespace body {

#define GAPIC_SCALAR_ARRAY_BODIES(kind)                                                       \
    constexpr gapic::Body kind##_array_pushback = kind##_predicates::pushback;                \
    constexpr gapic::Body kind##_array_get = kind##_predicates::get;                          \
    constexpr gapic::Body kind##_array_set = kind##_predicates::store<false>;                 \
    constexpr gapic::Body kind##_array_add_value = kind##_predicates::store<true>;            \
    constexpr gapic::Body kind##_array_expand_to = kind##_predicates::expand_to;              \
    constexpr gapic::Body kind##_array_remove_all = kind##_predicates::remove_all;            \
    constexpr gapic::Body kind##_array_get_size = kind##_predicates::get_size;                \
    constexpr gapic::Body kind##_array_set_list = kind##_predicates::set_list;
GAPIC_SCALAR_ARRAY_BODIES(int)
GAPIC_SCALAR_ARRAY_BODIES(float)
#undef GAPIC_SCALAR_ARRAY_BODIES

constexpr gapic::Body weighted_int_array_pushback = pushback_element<weighted_int_array, weighted_int_kind>;
constexpr gapic::Body weighted_float_array_pushback = pushback_element<weighted_float_array, weighted_float_kind>;
constexpr gapic::Body weighted_atom_array_pushback = pushback_element<weighted_atom_array, weighted_atom_kind>;
constexpr gapic::Body atom_array_pushback = pushback_element<atom_array, atom_kind>;

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_ARRAY_PREDICATES)

}  // namespace gapic_arrays
