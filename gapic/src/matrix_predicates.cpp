// Foreign predicates of the matrices. A1 is always the handle. A wrong argument kind, an index
// outside the shape or a shape out of range is reported and the predicate fails without
// changing the matrix.
#include <string>

#include "gapic/bridge_predicates.h"
#include "gapic/matrices.h"
#include "gapic/predicate_table.h"

namespace gapic_matrices {

using gapic::Call;
using gapic::Int;
using gapic::Term;

constexpr gapic::ArgForm IntMatrix = gapic::handle<int_matrix>(&gapic_int_matrix_type);
constexpr gapic::ArgForm FloatMatrix = gapic::handle<float_matrix>(&gapic_float_matrix_type);
constexpr gapic::ArgForm AtomMatrix = gapic::handle<atom_matrix>(&gapic_atom_matrix_type);
constexpr gapic::ArgForm EffMatrix = gapic::handle<IntMatrixEff>(&gapic_int_array_eff_type);

namespace {

bool report_shape(const Call &call, long rows, long cols) {
    return call.fail("shape out of range: " + std::to_string(rows) + " x " + std::to_string(cols));
}

// Whether arguments 2 and 3 are a position (r, c) inside the matrix of argument 1 (dense or packed).
template <class Matrix>
bool inside(const Call &call) {
    const Matrix &x = *call.as<Matrix>(1);
    return call.index_below(2, x.rows) && call.index_below(3, x.cols);
}

// Whether argument 2 is a flat index inside the matrix of argument 1.
template <class Matrix>
bool inside_flat(const Call &call) {
    const int i = call.integer(2);
    return call.as<Matrix>(1)->insideFlat(i) || call.out_of_range(2, "index", i);
}

// A number of an int or float matrix read from the term t, bound to it, and added (integers
// wrap around).
bool read_number(long t, int32_t *v) { return gapic_get_int(t, v); }
bool read_number(long t, double *v) { return gapic_get_float(t, v); }
bool bind_number(long t, int32_t v) { return gapic_bind_int(t, v); }
bool bind_number(long t, double v) { return gapic_bind_float(t, v); }
int32_t plus(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
double plus(double a, double b) { return a + b; }

// How each element kind is read from an argument into a position, bound to a result, and added.
template <class T>
struct number_io {
    static bool store(long t, T *slot) {
        T v;
        if (!read_number(t, &v)) return false;
        *slot = v;
        return true;
    }
    static bool bind(long t, T v) { return bind_number(t, v); }
    static bool add(long t, T *slot) {
        T v;
        if (!read_number(t, &v)) return false;
        *slot = plus(*slot, v);
        return true;
    }
};

struct atom_io {
    static bool store(long t, GAPIC_atom *slot) { return slot->readFrom(t); }
    static bool bind(long t, const GAPIC_atom &v) { return gapic_bind_cell(t, v.cell()); }
};

template <class Matrix, class IO>
struct matrix_predicates {
    using value_type = typename Matrix::value_type;

    static Matrix &matrix(const Call &call) { return *call.as<Matrix>(1); }
    // The element at the position of arguments 2 and 3, which inside() has checked.
    static value_type &at(const Call &call) { return matrix(call).at(call.integer(2), call.integer(3)); }

    static bool put(Call &call) {
        if (!inside<Matrix>(call)) return false;
        value_type staged = at(call);
        if (!IO::store(call.ref(4), &staged)) return false;
        at(call) = staged;
        return true;
    }

    static bool get(Call &call) { return inside<Matrix>(call) && IO::bind(call.ref(4), at(call)); }

    static bool add(Call &call) { return inside<Matrix>(call) && IO::add(call.ref(4), &at(call)); }

    static bool put_array(Call &call) {
        return inside_flat<Matrix>(call) && IO::store(call.ref(3), &matrix(call).atFlat(call.integer(2)));
    }

    static bool get_array(Call &call) {
        return inside_flat<Matrix>(call) && IO::bind(call.ref(3), matrix(call).atFlat(call.integer(2)));
    }

    static bool clear(Call &call) { return matrix(call).resize(0, 0); }

    static bool set_size(Call &call) {
        const int r = call.integer(2), c = call.integer(3);
        value_type fill{};
        if (!IO::store(call.ref(4), &fill)) return false;
        return matrix(call).setSize(r, c, fill) || report_shape(call, r, c);
    }

    static bool resize(Call &call) {
        const int r = call.integer(2), c = call.integer(3);
        return matrix(call).resize(r, c) || report_shape(call, r, c);
    }

    static bool add_row(Call &call) {
        Matrix &x = matrix(call);
        if (!gapic_bind_int(call.ref(2), x.rows)) return false;  // checked first: a mismatch adds nothing
        if (x.addRow() >= 0) return true;
        return report_shape(call, static_cast<long>(x.rows) + 1, x.cols);
    }

    static bool get_rows(Call &call) { return gapic_bind_int(call.ref(2), matrix(call).rows); }
    static bool get_cols(Call &call) { return gapic_bind_int(call.ref(2), matrix(call).cols); }
    static bool get_size(Call &call) { return gapic_bind_int(call.ref(2), matrix(call).size()); }
};

using int_predicates = matrix_predicates<int_matrix, number_io<int32_t>>;
using float_predicates = matrix_predicates<float_matrix, number_io<double>>;
using atom_predicates = matrix_predicates<atom_matrix, atom_io>;

// The packed matrix: positions checked against its shape as for the dense ones.
IntMatrixEff &eff(const Call &call) { return *call.as<IntMatrixEff>(1); }

// put (add = false) and add (add = true) at (r, c).
template <bool add>
bool eff_store(Call &call) {
    int v;
    if (!inside<IntMatrixEff>(call) || !gapic_get_int(call.ref(4), &v)) return false;
    if (add)
        eff(call).add(call.integer(2), call.integer(3), v);
    else
        eff(call).put(call.integer(2), call.integer(3), v);
    return true;
}

}  // namespace

namespace body {

#define GAPIC_MATRIX_BODIES(kind)                                                       \
    constexpr gapic::Body kind##_matrix_get_rows = kind##_predicates::get_rows;         \
    constexpr gapic::Body kind##_matrix_get_cols = kind##_predicates::get_cols;         \
    constexpr gapic::Body kind##_matrix_get_size = kind##_predicates::get_size;         \
    constexpr gapic::Body kind##_matrix_clear = kind##_predicates::clear;               \
    constexpr gapic::Body kind##_matrix_resize = kind##_predicates::resize;             \
    constexpr gapic::Body kind##_matrix_put = kind##_predicates::put;                   \
    constexpr gapic::Body kind##_matrix_get = kind##_predicates::get;
#define GAPIC_NUMERIC_MATRIX_BODIES(kind)                                               \
    constexpr gapic::Body kind##_matrix_set_size = kind##_predicates::set_size;         \
    constexpr gapic::Body kind##_matrix_add_row = kind##_predicates::add_row;           \
    constexpr gapic::Body kind##_matrix_add = kind##_predicates::add;                   \
    constexpr gapic::Body kind##_matrix_put_array = kind##_predicates::put_array;       \
    constexpr gapic::Body kind##_matrix_get_array = kind##_predicates::get_array;
GAPIC_MATRIX_BODIES(int)
GAPIC_MATRIX_BODIES(float)
GAPIC_MATRIX_BODIES(atom)
GAPIC_NUMERIC_MATRIX_BODIES(int)
GAPIC_NUMERIC_MATRIX_BODIES(float)
#undef GAPIC_MATRIX_BODIES
#undef GAPIC_NUMERIC_MATRIX_BODIES

bool int_array_eff_get_size(Call &call) { return gapic_bind_int(call.ref(2), eff(call).getSize()); }

constexpr gapic::Body int_array_eff_put = eff_store<false>;
constexpr gapic::Body int_array_eff_add = eff_store<true>;

bool int_array_eff_get(Call &call) {
    return inside<IntMatrixEff>(call) && gapic_bind_int(call.ref(4), eff(call).get(call.integer(2), call.integer(3)));
}

bool int_array_eff_put_array(Call &call) {
    int v;
    if (!inside_flat<IntMatrixEff>(call) || !gapic_get_int(call.ref(3), &v)) return false;
    eff(call).putArray(call.integer(2), v);
    return true;
}

bool int_array_eff_get_array(Call &call) {
    return inside_flat<IntMatrixEff>(call) && gapic_bind_int(call.ref(3), eff(call).getArray(call.integer(2)));
}

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_MATRIX_PREDICATES)

}  // namespace gapic_matrices
