// Fits the fixtures read from standard input, one a line: "n p", the n x p attribute values row
// by row, then the n targets. Writes one line per fixture: the p + 1 coefficients and the
// root-mean-square residual ("none" when nothing can be fitted, "refused" when the values are too
// large for the fit).
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "lsqsolve/lsq_solve.h"

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        int n = 0, p = 0;
        if (!(in >> n >> p) || n < 0 || p < 0) return 2;
        Matrix X(n, p + 1), y(n, 1);
        for (int r = 0; r < n; ++r) {
            X(r, 0) = 1.0;
            for (int c = 1; c <= p; ++c) in >> X(r, c);
        }
        for (int r = 0; r < n; ++r) in >> y(r, 0);
        if (!in) return 2;
        Matrix B;
        const Inversion fitted = lsq_coefficients(X, y, &B);
        if (fitted.outcome != Inversion::Inverted) {
            std::puts(fitted.outcome == Inversion::NoPivot ? "none" : "refused");
            continue;
        }
        for (int c = 0; c <= p; ++c) std::printf("%.17g ", B(c, 0));
        std::printf("%.17g\n", lsq_rms_residual(X, y, B));
    }
    return 0;
}
