// The matrix classes: dense matrices of the three element kinds, the bit-packed matrix, their
// creation from initial terms, and their descriptors.
#include "gapic/matrices.h"

#include <algorithm>
#include <iostream>
#include <string>

// These are the Kind template arguments: the functor check, the messages and the descriptors all
// use them.
const char gapic_int_matrix_name[] = "int_matrix";
const char gapic_float_matrix_name[] = "float_matrix";
const char gapic_atom_matrix_name[] = "atom_matrix";

// The check avoids the product rows * cols by comparing cols with limit / rows. Example: limit 100
// and 7 rows allow at most 14 columns (98 elements). With 0 rows, any column count up to INT32_MAX
// passes.
bool gapic_matrix_shape_ok(int64_t rows, int64_t cols, int64_t limit) {
    return rows >= 0 && cols >= 0 && rows <= INT32_MAX && cols <= INT32_MAX && (rows == 0 || cols <= limit / rows);
}

namespace {

// Marked noreturn, so integer_argument needs no return statement after its call.
[[noreturn]] void creation_error(const std::string &text) { throw GapicObjectCreationError(text.c_str()); }

// Argument n of the initial term as an integer; a message and a creation error otherwise.
int integer_argument(long term, int n, const std::string &message) {
    long arg;
    gapic_get_arg(term, n, &arg);
    const term_cell c = gapic_ref(arg);
    if (is_int(c)) return int_value(c);
    std::cerr << message << "integer expected\n";
    creation_error(message + "integer expected");
}

}  // namespace

// ---- Dense matrices ----------------------------------------------------------------------------

template <class Element, const char *Kind, const char *ArrayName>
gapic_matrix_of<Element, Kind, ArrayName>::gapic_matrix_of(long term, bool exact_functor) {
    // Expects Kind(Rows, Cols, Rows lists). With exact_functor the main functor must be Kind/3;
    // otherwise any structure with three or more arguments is taken. A third argument that is not
    // a list leaves all elements value-initialised. Example: int_matrix(2,3,[[1,2,3],[4,5,6]]).
    const std::string kind = Kind;
    const term_cell c = gapic_value(term);
    if (!is_structure(c)) {
        std::cerr << kind << "::init : arg 1 (src) is not a functor\n";
        creation_error(kind + "::init : arg 1 (src) is not a functor");
    }
    const term_cell header = *cell_ptr(c);
    if (exact_functor && header != functor_header_cell(0, 3, Kind)) {
        std::cerr << kind << "::init : arg 1 (src) should have " << kind << " as main functor\n";
        creation_error(kind + "::init : arg 1 (src) should have " + kind + " as main functor");
    }
    if (structure_arity(header) < 3) {
        std::cerr << "Not that many arguments in functor\n";
        creation_error(kind + "::init : arg 1 (src) needs three arguments");
    }
    const int r = integer_argument(term, 1, kind + "::init : arg 1,1 : " + kind + "(int,_,_) : ");
    const int k = integer_argument(term, 2, kind + "::init : arg 1,2 : " + kind + "(_,int,_) : ");
    if (!shapeOk(r, k)) {
        std::cerr << kind << "::init : shape out of range: " << r << " x " << k << "\n";
        creation_error(kind + "::init : shape out of range");
    }
    // capacity counts rows, and data holds capacity * cols elements; addRow grows both together.
    data.resize(static_cast<size_t>(r) * static_cast<size_t>(k));
    rows = r;
    cols = k;
    capacity = r;
    long list;
    gapic_get_arg(term, 3, &list);
    if (is_list(gapic_ref(list)) && !PutPrologListList(list))
        creation_error(kind + "::init : arg 1,3 : the rows do not fit the shape");
}

template <class Element, const char *Kind, const char *ArrayName>
bool gapic_matrix_of<Element, Kind, ArrayName>::setSize(int r, int c, const value_type &fill) {
    if (!shapeOk(r, c)) return false;
    if (r != rows || c != cols) {
        std::vector<value_type> fresh(static_cast<size_t>(r) * static_cast<size_t>(c));
        data.swap(fresh);
        rows = r;
        cols = c;
        capacity = r;
    }
    std::fill(data.begin(), data.begin() + static_cast<long>(size()), fill);
    return true;
}

template <class Element, const char *Kind, const char *ArrayName>
bool gapic_matrix_of<Element, Kind, ArrayName>::resize(int r, int c) {
    if (!shapeOk(r, c)) return false;
    std::vector<value_type> fresh(static_cast<size_t>(r) * static_cast<size_t>(c));
    const int keep_rows = std::min(r, rows);
    const int keep_cols = std::min(c, cols);
    for (int i = 0; i < keep_rows; ++i)
        for (int j = 0; j < keep_cols; ++j)
            fresh[static_cast<size_t>(i) * static_cast<size_t>(c) + static_cast<size_t>(j)] = at(i, j);
    data.swap(fresh);
    rows = r;
    cols = c;
    capacity = r;
    return true;
}

template <class Element, const char *Kind, const char *ArrayName>
int gapic_matrix_of<Element, Kind, ArrayName>::addRow() {
    const int64_t wanted = static_cast<int64_t>(rows) + 1;
    if (!shapeOk(wanted, cols)) return -1;
    if (wanted > capacity) {
        int64_t grown = 2 * wanted;
        if (cols > 0) grown = std::min<int64_t>(grown, max_elements / cols);
        grown = std::min<int64_t>(grown, INT32_MAX);
        data.resize(static_cast<size_t>(grown) * static_cast<size_t>(cols));
        capacity = static_cast<int>(grown);
    }
    for (int j = 0; j < cols; ++j) data[static_cast<size_t>(rows) * static_cast<size_t>(cols) + j] = value_type{};
    return rows++;
}

// "(name/arity)" of the term found where a list cell or the end of a list was expected, then
// the shape for row messages, and a line end.
template <class Element, const char *Kind, const char *ArrayName>
void gapic_matrix_of<Element, Kind, ArrayName>::reportOffending(term_cell c, bool with_shape) const {
    if (is_atom(c)) {
        std::cout << '(' << atom_cell_name(c) << "/0)";
    } else if (is_structure(c)) {
        const term_cell h = *cell_ptr(c);
        std::cout << '(' << functab[header_functor(h)].name << '/' << structure_arity(h) << ')';
    } else if (is_list(c)) {
        std::cout << "(./2)";
    } else {
        // Any other kind of cell is reported as an invalid type and printed as ([]/0).
        gapic_report_invalid_type();
        std::cout << "([]/0)";
    }
    if (with_shape) std::cout << "[cols=" << cols << ",rows=" << rows << "]";
    std::cout << std::endl;
}

template <class Element, const char *Kind, const char *ArrayName>
bool gapic_matrix_of<Element, Kind, ArrayName>::PutPrologListList(long list) {
    term_cell c = gapic_value(list);
    for (int r = 0; r < rows; ++r) {
        if (!is_list(c)) {
            gapic_report_invalid_type();
            std::cout << Kind << "::PutPrologListList: not a list ";
            reportOffending(c, false);
            return false;
        }
        if (!PutPrologListRow(r, deref(list_pair(c)[0]))) return false;
        c = deref(list_pair(c)[1]);
    }
    if (c == nil_atom) return true;
    std::cout << Kind << "::PutPrologListList: "
              << (is_atom(c) ? "list ends not with nil or is too long " : "list ends not with atom (nil) or is too long ");
    reportOffending(c, false);
    return false;
}

template <class Element, const char *Kind, const char *ArrayName>
bool gapic_matrix_of<Element, Kind, ArrayName>::PutPrologListRow(int r, term_cell c) {
    for (int k = 0; k < cols; ++k) {
        if (!is_list(c)) {
            gapic_report_invalid_type();
            std::cout << Kind << "::Row_PutPrologList(" << r << ",_): not a list ";
            reportOffending(c, true);
            return false;
        }
        Element::read(deref(list_pair(c)[0]), &at(r, k));  // another kind leaves the position
        c = deref(list_pair(c)[1]);
    }
    if (c == nil_atom) return true;
    std::cout << Kind << "::Row_PutPrologList(" << r << ",_): "
              << (is_atom(c) ? "list ends not with nil or is too long " : "list ends not with atom (nil) or is too long\n");
    reportOffending(c, true);
    return false;
}

template <class Element, const char *Kind, const char *ArrayName>
void gapic_matrix_of<Element, Kind, ArrayName>::Print(std::ostream &os) const {
    // Output format: ArrayName{rows,cols}[ on its own line, then one bracketed, comma-separated
    // line per row, then a closing ].
    os << ArrayName << '{' << rows << ',' << cols << "}[\n";
    for (int r = 0; r < rows; ++r) {
        os << '[';
        for (int k = 0; k < cols; ++k) {
            if (k > 0) os << ',';
            Element::print(os, data[static_cast<size_t>(r) * static_cast<size_t>(cols) + k]);
        }
        os << "]\n";
    }
    os << "]\n";
}

// The member definitions exist only here, so only these three element kinds can be used as dense
// matrices elsewhere.
template class gapic_matrix_of<gapic_int_element, gapic_int_matrix_name, gapic_int_array_name>;
template class gapic_matrix_of<gapic_float_element, gapic_float_matrix_name, gapic_float_array_name>;
template class gapic_matrix_of<gapic_atom_element, gapic_atom_matrix_name, gapic_atom_array_name>;

// ---- The bit-packed matrix ---------------------------------------------------------------------

IntMatrixEff::IntMatrixEff(long term) {
    // The initial term gives rows, cols and bits, all of which must be integers. bits must equal 1
    // << s for some s from 0 to 4, and shift keeps that s.
    long a[3];
    int v[3];
    for (int i = 0; i < 3; ++i) {
        if (!gapic_get_arg(term, i + 1, &a[i]) || !gapic_get_int(a[i], &v[i]))
            creation_error("IntMatrixEff::IntMatrixEff: rows, cols and bits must be integers");
    }
    int shift = -1;
    for (int s = 0; s <= 4; ++s)
        if (v[2] == 1 << s) shift = s;
    if (shift < 0) {
        std::cerr << "IntMatrixEff::IntMatrixEff: bits must be 1, 2, 4, 8 or 16: " << v[2] << "\n";
        creation_error("IntMatrixEff::IntMatrixEff: bits must be 1, 2, 4, 8 or 16");
    }
    if (!gapic_matrix_shape_ok(v[0], v[1])) {
        std::cerr << "IntMatrixEff::IntMatrixEff: shape out of range: " << v[0] << " x " << v[1] << "\n";
        creation_error("IntMatrixEff::IntMatrixEff: shape out of range");
    }
    rows = v[0];
    cols = v[1];
    bits = v[2];
    bitsShift = shift;
    // One 32-bit word holds 32 / bits = 2^indexShift elements. Example: bits 4 gives shift 2,
    // indexShift 3, 8 elements per word, indexMask 7 and valueMask 15.
    indexShift = 5 - shift;
    indexMask = (1 << indexShift) - 1;
    valueMask = static_cast<uint32_t>((1u << bits) - 1u);
    const int64_t n = size();
    // The word count rounds n up to whole words. Example: n 10 with 8 per word gives ((10 - 1) >>
    // 3) + 1 = 2 words, and n 0 gives none.
    data.assign(n == 0 ? 0 : static_cast<size_t>(((n - 1) >> indexShift) + 1), 0u);
}

// Element i sits in word i >> indexShift at bit offset (i & indexMask) << bitsShift. Example with
// bits 4 and i 10: word 1, offset 8, value (word >> 8) & 15. An index outside the matrix reads as
// 0.
int IntMatrixEff::getArray(int i) const {
    if (!insideFlat(i)) return 0;
    const uint32_t word = data[static_cast<size_t>(i) >> indexShift];
    const int offset = (i & indexMask) << bitsShift;
    return static_cast<int>((word >> offset) & valueMask);
}

int IntMatrixEff::get(int r, int c) const { return inside(r, c) ? getArray(static_cast<int>(flat(r, c))) : 0; }

// The field is cleared and then set to v masked to bits, so values wrap: with bits 4, v 17 is
// stored as 1. An index outside the matrix is ignored.
void IntMatrixEff::putArray(int i, int v) {
    if (!insideFlat(i)) return;
    uint32_t &word = data[static_cast<size_t>(i) >> indexShift];
    const int offset = (i & indexMask) << bitsShift;
    word = (word & ~(valueMask << offset)) | ((static_cast<uint32_t>(v) & valueMask) << offset);
}

void IntMatrixEff::put(int r, int c, int v) {
    if (inside(r, c)) putArray(static_cast<int>(flat(r, c)), v);
}

// The sum is formed unsigned and masked by put, so it wraps modulo 2^bits. Example with bits 2: 3
// + 1 stores 0.
void IntMatrixEff::add(int r, int c, int v) {
    if (inside(r, c)) put(r, c, static_cast<int>(static_cast<uint32_t>(get(r, c)) + static_cast<uint32_t>(v)));
}

// Each row is printed with its sum after it, accumulated in 64 bits.
void IntMatrixEff::Print(std::ostream &os) const {
    for (int r = 0; r < rows; ++r) {
        int64_t sum = 0;
        os << '[';
        for (int c = 0; c < cols; ++c) {
            if (c > 0) os << ", ";
            os << get(r, c);
            sum += get(r, c);
        }
        os << "] " << sum << "\n";
    }
}

// ---- Descriptors: queued by the bridge's start-up ----------------------------------------------

#define GAPIC_MATRIX_TYPE(T, NAME)                                                                     \
    gapic_type gapic_##T##_type(NAME, DefaultCreateCollectable<gapic_##T##_collectable>,               \
                                InitCreateCollectable<gapic_##T##_collectable>, gapic_type::QueueLater, \
                                PtrCreateCollectable<gapic_##T##_collectable>);
// Each descriptor pairs a name with a default creator, a creator from an initial term and a
// creator from a pointer. Like the Collectable descriptor, each is queued by the bridge's start-up
// rather than at load.
GAPIC_MATRIX_TYPE(int_matrix, gapic_int_matrix_name)
GAPIC_MATRIX_TYPE(float_matrix, gapic_float_matrix_name)
GAPIC_MATRIX_TYPE(atom_matrix, gapic_atom_matrix_name)
GAPIC_MATRIX_TYPE(int_array_eff, "int_array_eff")
#undef GAPIC_MATRIX_TYPE
