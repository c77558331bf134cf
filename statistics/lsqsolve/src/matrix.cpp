/*
 * Implements the checked vector's out-of-range reports, building dense matrices, products, row
 * swaps and Gauss-Jordan inversion. The inversion works on a copy of its input. It applies each
 * row swap, scaling and elimination both to that copy and to an identity matrix that becomes the
 * inverse. Each pivot and row factor is rounded to single precision before use. It returns at the
 * first column that lacks a usable pivot or meets a value beyond single precision.
 */
#include "lsqsolve/matrix.h"

#include <cmath>
#include <iostream>
#include <utility>

double &safe_real_vector::out_of_range(unsigned i) {
    std::cerr << "safe_real_vector: operator[](unsigned i) : i (=" << i << ") out of range\n";
    // lost_ is reset on each bad access, so a read through this reference yields 0 even after an
    // earlier write was lost.
    lost_ = 0.0;
    return lost_;
}

double safe_real_vector::out_of_range(unsigned i) const {
    std::cerr << "safe_real_vector: operator[](unsigned i) const : i (=" << i << ") out of range\n";
    return 0.0;
}

Matrix::Matrix(int r, int c)
    : data(static_cast<size_t>(r > 0 ? r : 0) * static_cast<size_t>(c > 0 ? c : 0)), rows(r), cols(c) {}

Matrix Matrix::identity(int n) {
    Matrix m(n, n);
    for (int i = 0; i < n; ++i) m(i, i) = 1.0;
    return m;
}

void Matrix::report_row_out_of_range() { std::cerr << "...."; }

Matrix Matrix::times(const Matrix &other) const {
    Matrix p(rows, other.cols);
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k) {
            const double a = (*this)(r, k);
            if (a == 0.0) continue;
            for (int c = 0; c < other.cols; ++c) p(r, c) += a * other(k, c);
        }
    return p;
}

void Matrix::swap_rows(int a, int b) {
    for (int c = 0; c < cols; ++c) std::swap((*this)(a, c), (*this)(b, c));
}

namespace {

constexpr double PivotThreshold = 0.01;

double single(double v) { return static_cast<double>(static_cast<float>(v)); }

bool small_pivot(double v) { return v > -PivotThreshold && v < PivotThreshold; }
bool can_replace_pivot(double v) { return v > PivotThreshold || v < -PivotThreshold; }

// Row r -= f * row c, over all columns.
void subtract_row(Matrix &m, int r, int c, double f) {
    for (int k = 0; k < m.cols; ++k) m(r, k) -= f * m(c, k);
}

}  // namespace

Inversion gauss_jordan_invert(const Matrix &input, Matrix *inverse) {
    Matrix a = input;
    Matrix &r = *inverse;
    r = Matrix::identity(a.rows);
    for (int c = 0; c < a.rows; ++c) {
        double pivot = single(a(c, c));
        if (small_pivot(pivot)) {
            int swap = c + 1;
            while (swap < a.rows && !can_replace_pivot(a(swap, c))) ++swap;
            if (swap == a.rows) return {Inversion::NoPivot, c};
            a.swap_rows(c, swap);
            r.swap_rows(c, swap);
            pivot = single(a(c, c));
        }
        // A pivot beyond single precision's range has rounded to infinity; the report carries the
        // unrounded entry.
        if (!std::isfinite(pivot)) return {Inversion::BeyondSingle, c, a(c, c)};
        const double scale = 1.0 / pivot;
        for (int k = 0; k < a.cols; ++k) {
            a(c, k) *= scale;
            r(c, k) *= scale;
        }
        for (int row = 0; row < a.rows; ++row) {
            if (row == c) continue;
            const double f = single(a(row, c));
            if (!std::isfinite(f)) return {Inversion::BeyondSingle, c, a(row, c)};
            subtract_row(a, row, c, f);
            // f was rounded, so the subtraction may leave a remnant in column c; it is set to zero
            // exactly.
            a(row, c) = 0.0;
            subtract_row(r, row, c, f);
        }
    }
    return {};
}
