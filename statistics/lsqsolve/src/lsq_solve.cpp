#include "lsqsolve/lsq_solve.h"

#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "gapic/predicate_table.h"
#include "gapic/term_access.h"
#include "nodemetrics/heap_objects.h"

// ---- The fit -----------------------------------------------------------------------------------

namespace {

// XᵀX, the lower triangle copied from the upper one.
Matrix gram(const Matrix &X) {
    Matrix G(X.cols, X.cols);
    for (int r = 0; r < X.rows; ++r)
        for (int i = 0; i < X.cols; ++i) {
            const double xi = X(r, i);
            for (int j = i; j < X.cols; ++j) G(i, j) += xi * X(r, j);
        }
    for (int i = 0; i < X.cols; ++i)
        for (int j = 0; j < i; ++j) G(i, j) = G(j, i);
    return G;
}

// Rows and columns `kept` of the square matrix G.
Matrix sub_square(const Matrix &G, const std::vector<int> &kept) {
    const int q = static_cast<int>(kept.size());
    Matrix S(q, q);
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < q; ++j) S(i, j) = G(kept[i], kept[j]);
    return S;
}

// The transpose of the columns `kept` of X.
Matrix kept_columns_transposed(const Matrix &X, const std::vector<int> &kept) {
    const int q = static_cast<int>(kept.size());
    Matrix T(q, X.rows);
    for (int i = 0; i < q; ++i)
        for (int r = 0; r < X.rows; ++r) T(i, r) = X(r, kept[i]);
    return T;
}

}  // namespace

Inversion lsq_coefficients(const Matrix &X, const Matrix &y, Matrix *B) {
    const Matrix G = gram(X);
    std::vector<int> kept;
    for (int c = 0; c < X.cols; ++c) kept.push_back(c);
    Matrix inverse;
    // Drop the column where the inversion finds no pivot and invert again, until it succeeds.
    for (;;) {
        Inversion stopped = gauss_jordan_invert(sub_square(G, kept), &inverse);
        if (stopped.outcome == Inversion::Inverted) break;
        if (stopped.outcome == Inversion::NoPivot && stopped.column > 0) {
            kept.erase(kept.begin() + stopped.column);
            continue;
        }
        stopped.column = kept[static_cast<size_t>(stopped.column)];
        return stopped;
    }
    const Matrix b = inverse.times(kept_columns_transposed(X, kept)).times(y);
    *B = Matrix(X.cols, 1);
    for (size_t i = 0; i < kept.size(); ++i) (*B)(kept[i], 0) = b(static_cast<int>(i), 0);
    return {};
}

double lsq_rms_residual(const Matrix &X, const Matrix &y, const Matrix &B) {
    const Matrix predicted = X.times(B);
    float sum = 0.0f;
    for (int r = 0; r < X.rows; ++r) {
        const double e = y(r, 0) - predicted(r, 0);
        sum = static_cast<float>(sum + e * e);
    }
    return static_cast<double>(std::sqrt(sum / static_cast<float>(X.rows)));
}

// ---- The initialisation term -------------------------------------------------------------------

namespace {

// The largest matrix a model may need (1 GiB of doubles): a P far beyond the columns given
// would otherwise exhaust memory.
constexpr int64_t MaxMatrixElements = int64_t{1} << 27;

[[noreturn]] void refuse(const std::string &why) { throw GapicObjectCreationError(("lsqsolve: " + why).c_str()); }

// A NaN or an infinity would spoil every coefficient of the fit. (The callers test the value
// first: the message is made only for a value refused.)
[[noreturn]] void refuse_not_finite(double v, const std::string &what) {
    refuse(what + " is not a finite number: " + gapic::non_finite_text(v));
}

// Argument n of the initialisation term (the reader reports a term too short or no structure).
term_cell init_arg(long init_term, int n) {
    long arg = 0;
    if (!gapic_get_arg(init_term, n, &arg)) refuse("the initialisation term needs five arguments");
    return gapic_value(arg);
}

int count_arg(long init_term, int n, const char *name) {
    const term_cell c = init_arg(init_term, n);
    if (!is_int(c)) gapic_report_invalid_type();
    if (!is_int(c) || int_value(c) < 0) refuse(std::string(name) + " must be a non-negative integer");
    return int_value(c);
}

// The elements of a proper list, at most `most` of them (more, or no list: refused as `what`).
std::vector<term_cell> list_items(term_cell list, size_t most, const std::string &what) {
    std::vector<term_cell> items;
    term_cell c = deref(list);
    while (is_list(c)) {
        if (items.size() == most) refuse(what);
        const term_cell *pair = list_pair(c);
        items.push_back(deref(pair[0]));
        c = deref(pair[1]);
    }
    if (c != nil_atom) refuse(what);
    return items;
}

StoredRealAttribute *target_arg(long init_term) {
    long arg = 0;
    if (!gapic_get_arg(init_term, 5, &arg)) refuse("the initialisation term needs five arguments");
    TargetValue *t = HeapGetFromTerm<TargetValueCollectable>(arg);
    if (t == nullptr) refuse("argument 5 is no target handle");
    if (!t->has_kind("stored_real_attribute")) refuse("the target is no stored_real_attribute");
    return static_cast<StoredRealAttribute *>(t);
}

// The example numbers of Examples: exactly n cells [E|W], each E an example of the target.
std::vector<int> example_numbers(term_cell examples, int n, const StoredRealAttribute &target) {
    const std::string shape = "Examples must be a list of exactly N cells [E|W]";
    const std::vector<term_cell> cells = list_items(examples, static_cast<size_t>(n), shape);
    if (cells.size() != static_cast<size_t>(n)) refuse(shape);
    std::vector<int> numbers;
    for (size_t i = 0; i < cells.size(); ++i) {
        const term_cell e = is_list(cells[i]) ? deref(list_pair(cells[i])[0]) : cells[i];
        if (!is_list(cells[i]) || !is_int(e)) refuse(shape);
        if (!target.has_example(int_value(e)))
            refuse("Examples element " + std::to_string(i + 1) + ": " + std::to_string(int_value(e)) +
                   " is no example of the target");
        numbers.push_back(int_value(e));
    }
    return numbers;
}

// Columns into X from column 1 on: at most p lists of exactly X.rows floats, the k-th float of
// a list belonging to row X.rows - k.
void read_columns(term_cell columns, int p, Matrix &X) {
    const std::vector<term_cell> lists = list_items(columns, static_cast<size_t>(p), "Columns must be a list of at most P lists");
    const int n = X.rows;
    for (size_t j = 0; j < lists.size(); ++j) {
        const std::string shape = "column " + std::to_string(j + 1) + " must be a list of exactly N floats";
        const std::vector<term_cell> values = list_items(lists[j], static_cast<size_t>(n), shape);
        if (values.size() != static_cast<size_t>(n)) refuse(shape);
        for (int k = 1; k <= n; ++k) {
            const term_cell v = values[static_cast<size_t>(k - 1)];
            if (!is_float_term(v)) {
                gapic_report_invalid_type();
                refuse(shape);
            }
            const double x = float_at(cell_ptr(v));
            if (!std::isfinite(x))
                refuse_not_finite(x, "Columns list " + std::to_string(j + 1) + ", element " + std::to_string(k));
            X(n - k, static_cast<int>(j) + 1) = x;
        }
    }
}

}  // namespace

// Everything is checked before the model exists: a refused term leaves nothing behind.
LsqSolve::LsqSolve(long init_term) {
    const int rows = count_arg(init_term, 1, "N");
    const int attributes = count_arg(init_term, 2, "P");
    StoredRealAttribute *t = target_arg(init_term);
    const int64_t columns_in_fit = int64_t{attributes} + 1;
    if (rows * columns_in_fit > MaxMatrixElements || columns_in_fit * columns_in_fit > MaxMatrixElements)
        refuse("the model would be too large (N x (P + 1) and (P + 1) x (P + 1) at most 2^27)");
    const std::vector<int> examples = example_numbers(init_arg(init_term, 3), rows, *t);
    Matrix targets(rows, 1);
    for (int i = 0; i < rows; ++i) {
        const int e = examples[static_cast<size_t>(i)];
        targets(i, 0) = t->getValue(e);
        if (!std::isfinite(targets(i, 0))) refuse_not_finite(targets(i, 0), "the target of example " + std::to_string(e));
    }
    Matrix attribute_values(rows, attributes + 1);
    read_columns(init_arg(init_term, 4), attributes, attribute_values);

    n = rows;
    p = attributes;
    X = std::move(attribute_values);
    for (int r = 0; r < n; ++r) X(r, 0) = 1.0;
    y = std::move(targets);
    target = nodemetrics::Counted<StoredRealAttribute>(t);
}

Inversion LsqSolve::fit() {
    if (n == 0) return {Inversion::NoPivot, 0};
    Matrix coefficients;
    const Inversion fitted = lsq_coefficients(X, y, &coefficients);
    if (fitted.outcome == Inversion::Inverted) B = std::move(coefficients);
    return fitted;
}

bool LsqSolve::rms_residual(double *out) const {
    if (!B || n == 0) return false;
    *out = lsq_rms_residual(X, y, *B);
    return true;
}

void LsqSolve::Print(std::ostream &os) const { os << "lsqsolve(" << n << "," << p << ")"; }
