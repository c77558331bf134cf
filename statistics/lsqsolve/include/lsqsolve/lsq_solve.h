// A least-squares linear model y = b0 + b1*x1 + ... + bp*xp over the examples of a leaf, its
// targets read from a real-valued target object of nodemetrics. The fit solves the normal
// equations with an explicit Gauss-Jordan inverse; an attribute whose pivot falls below 0.01
// is dropped and gets the coefficient 0.0.
#pragma once

#include <iosfwd>
#include <optional>

#include "gapic/collectable.h"
#include "lsqsolve/matrix.h"
#include "nodemetrics/counted.h"
#include "nodemetrics/target_value.h"

// The coefficients ((X.cols) x 1) of the fit of y on the columns of X, column 0 being the
// constant 1.0, into *B; a dropped column's coefficient is 0.0. Inverted when B is filled;
// NoPivot when no column can be kept (no examples); BeyondSingle, naming the column of X, when
// the values are too large for the single-precision pivots.
Inversion lsq_coefficients(const Matrix &X, const Matrix &y, Matrix *B);

// sqrt(sum of squared residuals / rows), the sum kept in single precision as it grows.
double lsq_rms_residual(const Matrix &X, const Matrix &y, const Matrix &B);

class LsqSolve {
public:
    int n = 0;  // examples (rows)
    int p = 0;  // attributes
    Matrix X;   // n x (p + 1): column 0 the constant 1.0, column j attribute j
    Matrix y;   // n x 1: the targets
    std::optional<Matrix> B;  // (p + 1) x 1, from the latest fit
    nodemetrics::Counted<StoredRealAttribute> target;

    // From f(N, P, Examples, Columns, Target): Examples N cells [E|W] (E an example of the
    // target), Columns at most P lists of N floats each, the k-th float of a list being row
    // N - k; every value and target a finite number. Throws GapicObjectCreationError, after a
    // message, for a term that does not fit.
    explicit LsqSolve(long init_term);

    // Fits the model and keeps the coefficients in B (lsq_coefficients; NoPivot when there are
    // no examples).
    Inversion fit();
    // The root-mean-square residual of the latest fit; false before any fit.
    bool rms_residual(double *out) const;

    void Print(std::ostream &os) const;
};

// Descriptor of the heap type "lsqsolve".
extern gapic_type LsqSolveType;
using LsqSolveCollectable = GapicNonExMutCollectable<LsqSolve, &LsqSolveType>;
