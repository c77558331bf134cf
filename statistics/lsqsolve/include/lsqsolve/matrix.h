// Dense row-major matrices of doubles over a bounds-checked vector, and the Gauss-Jordan
// inversion with single-precision pivots that the least-squares fit uses.
#pragma once

#include <cstddef>
#include <vector>

// A growable array of doubles whose element access is checked: an index outside the data is
// reported on the error stream; a read then yields 0.0 and a write is lost.
class safe_real_vector {
public:
    safe_real_vector() = default;
    explicit safe_real_vector(size_t n) : values_(n, 0.0) {}

    size_t size() const { return values_.size(); }
    double &operator[](unsigned i) { return i < values_.size() ? values_[i] : out_of_range(i); }
    double operator[](unsigned i) const { return i < values_.size() ? values_[i] : out_of_range(i); }

private:
    double &out_of_range(unsigned i);
    double out_of_range(unsigned i) const;

    std::vector<double> values_;
    double lost_ = 0.0;  // where an out-of-range write goes
};

class Matrix {
public:
    safe_real_vector data;
    int rows = 0;
    int cols = 0;

    Matrix() = default;
    // rows x cols zeros.
    Matrix(int rows, int cols);
    static Matrix identity(int n);

    double &operator()(int r, int c) { return data[flat(r, c)]; }
    double operator()(int r, int c) const { return data[flat(r, c)]; }

    // this x other; the inner sizes must agree.
    Matrix times(const Matrix &other) const;
    void swap_rows(int a, int b);

private:
    // A row outside the matrix is reported; the flat index is then checked by the vector.
    unsigned flat(int r, int c) const {
        if (r < 0 || r >= rows) report_row_out_of_range();
        return static_cast<unsigned>(static_cast<long>(r) * cols + c);
    }
    static void report_row_out_of_range();
};

// How an inversion ended.
struct Inversion {
    enum Outcome {
        Inverted,
        NoPivot,      // at `column` no row has an entry of 0.01 or more
        BeyondSingle  // eliminating `column` meets `value`, beyond single precision's range
    };
    Outcome outcome = Inverted;
    int column = -1;
    double value = 0.0;
};

// Inverts the square matrix a into *inverse by Gauss-Jordan elimination (*inverse is
// unspecified unless it is Inverted). Pivots and row factors are rounded to single precision;
// a pivot whose magnitude is below 0.01 is replaced by the first lower row whose entry in that
// column reaches 0.01. A pivot or row factor beyond single precision's range stops the
// inversion: rounded, it would be an infinity, which zeroes the pivot's row or spoils the others.
Inversion gauss_jordan_invert(const Matrix &a, Matrix *inverse);
