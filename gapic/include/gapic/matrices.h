// Dense matrices of integers, floats and atoms, and a bit-packed matrix of small unsigned
// integers (IntMatrixEff), as object-heap types. Element (r, c) of a dense matrix lies at flat
// index r*cols + c. Shapes are checked: no negative sizes, at most 2^31-1 elements; an
// allocation that fails fails the operation.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "gapic/arrays.h"
#include "gapic/bridge_predicates.h"  // the foreign predicates
#include "gapic/collectable.h"
#include "gapic/term_access.h"

// The largest number of elements a matrix may hold; an atom matrix holds fewer, because each of
// its positions takes a symbol slot of the machine.
constexpr int64_t GAPIC_MATRIX_MAX_ELEMENTS = INT32_MAX;
constexpr int64_t GAPIC_ATOM_MATRIX_MAX_ELEMENTS = 1 << 24;

// True when rows x cols is a shape of at most `limit` elements.
bool gapic_matrix_shape_ok(int64_t rows, int64_t cols, int64_t limit = GAPIC_MATRIX_MAX_ELEMENTS);

extern const char gapic_int_matrix_name[];
extern const char gapic_float_matrix_name[];
extern const char gapic_atom_matrix_name[];

// The dense matrix body shared by the three kinds. Element is one of the array element kinds;
// Kind names the matrix in messages; ArrayName starts its printed form.
template <class Element, const char *Kind, const char *ArrayName>
class gapic_matrix_of {
public:
    using element = Element;
    using value_type = typename Element::value_type;

    int rows = 0;
    int cols = 0;
    int capacity = 0;  // rows allocated
    std::vector<value_type> data;

    gapic_matrix_of() = default;
    // From Kind(Rows, Cols, Data); throws GapicObjectCreationError when the term does not fit.
    // `exact_functor`: the main functor must be Kind/3 (else any compound of three or more).
    gapic_matrix_of(long term, bool exact_functor);

    static constexpr int64_t max_elements =
        Kind == gapic_atom_matrix_name ? GAPIC_ATOM_MATRIX_MAX_ELEMENTS : GAPIC_MATRIX_MAX_ELEMENTS;

    int64_t size() const { return static_cast<int64_t>(rows) * cols; }
    static bool shapeOk(int64_t r, int64_t c) { return gapic_matrix_shape_ok(r, c, max_elements); }
    bool inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    bool insideFlat(int64_t i) const { return i >= 0 && i < size(); }
    value_type &at(int r, int c) { return atFlat(static_cast<int64_t>(r) * cols + c); }
    value_type &atFlat(int64_t i) { return data[static_cast<size_t>(i)]; }

    // Exactly r x c (reallocated only when the shape differs), then `fill` everywhere.
    bool setSize(int r, int c, const value_type &fill);
    // Exactly r x c, keeping the elements inside both shapes; zero elsewhere.
    bool resize(int r, int c);
    // Appends a zero row; its index, or -1 when the matrix cannot grow.
    int addRow();
    // Fills from a list of `rows` rows of `cols` elements each (messages on standard output).
    bool PutPrologListList(long list);
    void Print(std::ostream &os) const;

private:
    bool PutPrologListRow(int r, term_cell row);
    void reportOffending(term_cell c, bool with_shape) const;
};


class int_matrix : public gapic_matrix_of<gapic_int_element, gapic_int_matrix_name, gapic_int_array_name> {
public:
    int_matrix() = default;
    explicit int_matrix(long term) : gapic_matrix_of(term, false) {}
};

class float_matrix
    : public gapic_matrix_of<gapic_float_element, gapic_float_matrix_name, gapic_float_array_name> {
public:
    float_matrix() = default;
    explicit float_matrix(long term) : gapic_matrix_of(term, false) {}
};

class atom_matrix : public gapic_matrix_of<gapic_atom_element, gapic_atom_matrix_name, gapic_atom_array_name> {
public:
    atom_matrix() = default;
    explicit atom_matrix(long term) : gapic_matrix_of(term, true) {}
};

// Bit-packed matrix: `bits` (1, 2, 4, 8 or 16) bits per element, 32/bits elements per word.
class IntMatrixEff {
public:
    int rows = 0;
    int cols = 0;
    int bits = 0;
    int bitsShift = 0;
    int indexShift = 0;
    int indexMask = 0;
    uint32_t valueMask = 0;
    std::vector<uint32_t> data;

    IntMatrixEff() = default;
    // From a compound whose first three arguments are rows, cols and bits.
    explicit IntMatrixEff(long term);

    int64_t getSize() const { return 4 * static_cast<int64_t>(data.size()); }
    int64_t size() const { return static_cast<int64_t>(rows) * cols; }
    bool inside(int r, int c) const { return r >= 0 && r < rows && c >= 0 && c < cols; }
    bool insideFlat(int64_t i) const { return i >= 0 && i < size(); }
    // Outside the shape: get gives 0, put and add change nothing.
    int get(int r, int c) const;
    int getArray(int i) const;
    void put(int r, int c, int v);
    void putArray(int i, int v);
    // (old + v) modulo 2^bits.
    void add(int r, int c, int v);
    void Print(std::ostream &os) const;

private:
    int64_t flat(int r, int c) const { return static_cast<int64_t>(r) * cols + c; }
};

extern gapic_type gapic_int_matrix_type;
extern gapic_type gapic_float_matrix_type;
extern gapic_type gapic_atom_matrix_type;
extern gapic_type gapic_int_array_eff_type;

using gapic_int_matrix_collectable = GapicNonExMutCollectable<int_matrix, &gapic_int_matrix_type>;
using gapic_float_matrix_collectable = GapicNonExMutCollectable<float_matrix, &gapic_float_matrix_type>;
using gapic_atom_matrix_collectable = GapicNonExMutCollectable<atom_matrix, &gapic_atom_matrix_type>;
using gapic_int_array_eff_collectable = GapicNonExMutCollectable<IntMatrixEff, &gapic_int_array_eff_type>;

