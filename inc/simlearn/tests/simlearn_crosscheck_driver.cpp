// Runs the kernel regression model on a kernel matrix and targets read from standard input
// (n, then n targets, then the n x n kernel row by row) and writes, for every element, the
// prediction made before it is finalised and the packed inverse after. Before each element
// after the first, a decoy element is added, predicted and retracted, so that every real
// element but the first reuses a retracted position.
#include <cstdio>
#include <iostream>
#include <vector>

#include "simlearn_theory.h"

int main() {
    int n;
    if (!(std::cin >> n) || n < 1) return 2;
    std::vector<long double> y(static_cast<size_t>(n));
    std::vector<long double> k(static_cast<size_t>(n) * static_cast<size_t>(n));
    for (auto &v : y) std::cin >> v;
    for (auto &v : k) std::cin >> v;
    if (!std::cin) return 2;

    SimlearnTheory t;
    for (int e = 0; e < n; ++e) {
        if (e > 0) {
            const int decoy = t.addElement(99);
            for (int j = 0; j <= decoy; ++j) t.kernelAt(decoy, j) = 0.5L;
            (void)t.maxPredict(decoy);
            t.retractAdd(decoy);
        }
        const int i = t.addElement(y[static_cast<size_t>(e)]);
        if (i != e) return 3;
        for (int j = 0; j <= i; ++j) t.kernelAt(i, j) = k[static_cast<size_t>(e) * n + j];
        std::printf("pred %d %.20Lg\n", e, t.maxPredict(i));
        long double s;
        if (!t.finalizeAdd(&s)) return 4;
        std::printf("inv %d", e);
        for (long p = 0; p < t.packedSize; ++p) std::printf(" %.20Lg", t.inverse[static_cast<size_t>(p)]);
        std::printf("\n");
    }
    return 0;
}
