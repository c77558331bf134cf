// Foreign predicates of the matrices. A1 is always the handle. A wrong argument kind, an index
// outside the shape or a shape out of range is reported and the predicate fails without
// changing the matrix.
#include <iostream>

#include "gapic/foreign.h"
#include "gapic/matrices.h"
#include "gapic/predicate_table.h"

namespace {

template <class W>
typename W::basic_type *matrix_of(long handle, const char *who) {
    return gapic_handle_arg<W>(who, 1, handle);
}

bool report_shape(const char *who, long rows, long cols) {
    std::cerr << who << ": shape out of range: " << rows << " x " << cols << std::endl;
    return false;
}

// How each element kind is read from an argument into a position, bound to a result, and added.
struct int_io {
    static bool store(long t, int32_t *slot) {
        int v;
        if (!gapic_get_int(t, &v)) return false;
        *slot = v;
        return true;
    }
    static bool bind(long t, int32_t v) { return gapic_bind_int(t, v); }
    static bool add(long t, int32_t *slot) {
        int v;
        if (!gapic_get_int(t, &v)) return false;
        *slot = static_cast<int32_t>(static_cast<uint32_t>(*slot) + static_cast<uint32_t>(v));
        return true;
    }
};

struct float_io {
    static bool store(long t, double *slot) { return gapic_get_float(t, slot); }
    static bool bind(long t, double v) { return gapic_bind_float(t, v); }
    static bool add(long t, double *slot) {
        double v;
        if (!gapic_get_float(t, &v)) return false;
        *slot += v;
        return true;
    }
};

struct atom_io {
    static bool store(long t, GAPIC_atom *slot) { return slot->readFrom(t); }
    static bool bind(long t, const GAPIC_atom &v) { return gapic_bind_cell(t, v.cell()); }
};

template <class W, class IO>
struct matrix_predicates {
    using matrix = typename W::basic_type;
    using value_type = typename matrix::value_type;

    // Reads r and c (arguments 2 and 3) and checks them against the shape.
    static matrix *position(const char *who, int *r, int *c) {
        const long h = gapic_arg(1);
        if (!gapic_get_int(gapic_arg(2), r) || !gapic_get_int(gapic_arg(3), c)) return nullptr;
        matrix *x = matrix_of<W>(h, who);
        if (x == nullptr) return nullptr;
        if (*r < 0 || *r >= x->rows) return gapic_report_index(who, 2, *r), nullptr;
        if (*c < 0 || *c >= x->cols) return gapic_report_index(who, 3, *c), nullptr;
        return x;
    }

    static matrix *flat_position(const char *who, int *i) {
        const long h = gapic_arg(1);
        if (!gapic_get_int(gapic_arg(2), i)) return nullptr;
        matrix *x = matrix_of<W>(h, who);
        if (x == nullptr) return nullptr;
        if (!x->insideFlat(*i)) return gapic_report_index(who, 2, *i), nullptr;
        return x;
    }

    static bool put(const char *who) {
        int r, c;
        const long v = gapic_arg(4);
        matrix *x = position(who, &r, &c);
        if (x == nullptr) return false;
        value_type staged = x->at(r, c);
        if (!IO::store(v, &staged)) return false;
        x->at(r, c) = staged;
        return true;
    }

    static bool get(const char *who) {
        int r, c;
        const long out = gapic_arg(4);
        matrix *x = position(who, &r, &c);
        return x != nullptr && IO::bind(out, x->at(r, c));
    }

    static bool add(const char *who) {
        int r, c;
        const long v = gapic_arg(4);
        matrix *x = position(who, &r, &c);
        return x != nullptr && IO::add(v, &x->at(r, c));
    }

    static bool put_array(const char *who) {
        int i;
        const long v = gapic_arg(3);
        matrix *x = flat_position(who, &i);
        return x != nullptr && IO::store(v, &x->atFlat(i));
    }

    static bool get_array(const char *who) {
        int i;
        const long out = gapic_arg(3);
        matrix *x = flat_position(who, &i);
        return x != nullptr && IO::bind(out, x->atFlat(i));
    }

    static bool clear(const char *who) {
        matrix *x = matrix_of<W>(gapic_arg(1), who);
        return x != nullptr && x->resize(0, 0);
    }

    static bool set_size(const char *who) {
        const long h = gapic_arg(1);
        int r, c;
        if (!gapic_get_int(gapic_arg(2), &r) || !gapic_get_int(gapic_arg(3), &c)) return false;
        value_type fill{};
        if (!IO::store(gapic_arg(4), &fill)) return false;
        matrix *x = matrix_of<W>(h, who);
        if (x == nullptr) return false;
        return x->setSize(r, c, fill) || report_shape(who, r, c);
    }

    static bool resize(const char *who) {
        const long h = gapic_arg(1);
        int r, c;
        if (!gapic_get_int(gapic_arg(2), &r) || !gapic_get_int(gapic_arg(3), &c)) return false;
        matrix *x = matrix_of<W>(h, who);
        if (x == nullptr) return false;
        return x->resize(r, c) || report_shape(who, r, c);
    }

    static bool add_row(const char *who) {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        matrix *x = matrix_of<W>(h, who);
        if (x == nullptr) return false;
        if (!gapic_bind_int(out, x->rows)) return false;  // checked first: a mismatch adds nothing
        if (x->addRow() >= 0) return true;
        return report_shape(who, static_cast<long>(x->rows) + 1, x->cols);
    }

    template <class Measure>
    static bool measure(const char *who, Measure what) {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        matrix *x = matrix_of<W>(h, who);
        return x != nullptr && gapic_bind_int(out, what(*x));
    }
};

using int_predicates = matrix_predicates<gapic_int_matrix_collectable, int_io>;
using float_predicates = matrix_predicates<gapic_float_matrix_collectable, float_io>;
using atom_predicates = matrix_predicates<gapic_atom_matrix_collectable, atom_io>;

// The packed matrix: positions checked against its shape as for the dense ones.
IntMatrixEff *eff_position(const char *who, int *r, int *c) {
    const long h = gapic_arg(1);
    if (!gapic_get_int(gapic_arg(2), r) || !gapic_get_int(gapic_arg(3), c)) return nullptr;
    IntMatrixEff *x = matrix_of<gapic_int_array_eff_collectable>(h, who);
    if (x == nullptr) return nullptr;
    if (*r < 0 || *r >= x->rows) return gapic_report_index(who, 2, *r), nullptr;
    if (*c < 0 || *c >= x->cols) return gapic_report_index(who, 3, *c), nullptr;
    return x;
}

IntMatrixEff *eff_flat_position(const char *who, int *i) {
    const long h = gapic_arg(1);
    if (!gapic_get_int(gapic_arg(2), i)) return nullptr;
    IntMatrixEff *x = matrix_of<gapic_int_array_eff_collectable>(h, who);
    if (x == nullptr) return nullptr;
    if (!x->insideFlat(*i)) return gapic_report_index(who, 2, *i), nullptr;
    return x;
}

bool eff_get_size(const char *who) {
    const long h = gapic_arg(1);
    const long out = gapic_arg(2);
    IntMatrixEff *x = matrix_of<gapic_int_array_eff_collectable>(h, who);
    return x != nullptr && gapic_bind_int(out, x->getSize());
}

// put (add = false) and add (add = true) at (r, c).
bool eff_store(const char *who, bool add) {
    int r, c, v;
    const long value = gapic_arg(4);
    IntMatrixEff *x = eff_position(who, &r, &c);
    if (x == nullptr || !gapic_get_int(value, &v)) return false;
    if (add)
        x->add(r, c, v);
    else
        x->put(r, c, v);
    return true;
}

bool eff_get(const char *who) {
    int r, c;
    const long out = gapic_arg(4);
    IntMatrixEff *x = eff_position(who, &r, &c);
    return x != nullptr && gapic_bind_int(out, x->get(r, c));
}

bool eff_put_array(const char *who) {
    int i, v;
    const long value = gapic_arg(3);
    IntMatrixEff *x = eff_flat_position(who, &i);
    if (x == nullptr || !gapic_get_int(value, &v)) return false;
    x->putArray(i, v);
    return true;
}

bool eff_get_array(const char *who) {
    int i;
    const long out = gapic_arg(3);
    IntMatrixEff *x = eff_flat_position(who, &i);
    return x != nullptr && gapic_bind_int(out, x->getArray(i));
}

}  // namespace

#define GAPIC_MATRIX_PREDICATE(name, arity, body)                \
    int name(machine *m) {                                       \
        static constexpr const char who[] = #name "/" #arity;    \
        return gapic_foreign_call(m, who, [] { return body; });  \
    }

#define GAPIC_MATRIX_MEASURES(kind)                                                                   \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_get_rows, 2,                                                 \
                           kind##_predicates::measure(who, [](const auto &x) { return x.rows; }))     \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_get_cols, 2,                                                 \
                           kind##_predicates::measure(who, [](const auto &x) { return x.cols; }))     \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_get_size, 2,                                                 \
                           kind##_predicates::measure(who, [](const auto &x) { return x.size(); }))   \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_clear, 1, kind##_predicates::clear(who))                     \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_resize, 3, kind##_predicates::resize(who))                   \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_put, 4, kind##_predicates::put(who))                         \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_get, 4, kind##_predicates::get(who))

#define GAPIC_NUMERIC_MATRIX_PREDICATES(kind)                                                 \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_set_size, 4, kind##_predicates::set_size(who))       \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_add_row, 2, kind##_predicates::add_row(who))         \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_add, 4, kind##_predicates::add(who))                 \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_put_array, 3, kind##_predicates::put_array(who))     \
    GAPIC_MATRIX_PREDICATE(kind##_matrix_get_array, 3, kind##_predicates::get_array(who))

GAPIC_MATRIX_MEASURES(int)
GAPIC_MATRIX_MEASURES(float)
GAPIC_MATRIX_MEASURES(atom)
GAPIC_NUMERIC_MATRIX_PREDICATES(int)
GAPIC_NUMERIC_MATRIX_PREDICATES(float)

GAPIC_MATRIX_PREDICATE(int_array_eff_get_size, 2, eff_get_size(who))
GAPIC_MATRIX_PREDICATE(int_array_eff_put, 4, eff_store(who, false))
GAPIC_MATRIX_PREDICATE(int_array_eff_add, 4, eff_store(who, true))
GAPIC_MATRIX_PREDICATE(int_array_eff_get, 4, eff_get(who))
GAPIC_MATRIX_PREDICATE(int_array_eff_put_array, 3, eff_put_array(who))
GAPIC_MATRIX_PREDICATE(int_array_eff_get_array, 3, eff_get_array(who))
