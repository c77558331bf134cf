// The kernel regression model: adding, finalising (bordering update of the inverse),
// retracting, predicting and printing.
#include "simlearn_theory.h"

#include <cmath>
#include <ostream>

// Rows are packed lower triangle first, row i taking entries i(i+1)/2 through i(i+1)/2 + i, so a
// new row lands at the end and resize keeps every existing entry in place; the new row and the new
// flags start at 0.
void SimlearnTheory::grow() {
    ++dim;
    packedSize = dim * (dim + 1) / 2;
    present.resize(static_cast<size_t>(dim), 0);
    finalised.resize(static_cast<size_t>(dim), 0);
    targets.resize(static_cast<size_t>(dim), 0);
    kernel.resize(static_cast<size_t>(packedSize), 0);
    inverse.resize(static_cast<size_t>(packedSize), 0);
}

int SimlearnTheory::addElement(real y) {
    int index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
        // A reused position starts clean: no kernel value of the element given back survives.
        for (int j = 0; j < dim; ++j) kernelAt(index, j) = 0;
    } else {
        index = elementCount++;
    }
    while (index >= dim) grow();
    present[static_cast<size_t>(index)] = 1;
    finalised[static_cast<size_t>(index)] = 0;
    targets[static_cast<size_t>(index)] = y;
    return index;
}

bool SimlearnTheory::finalizeAdd(real *pivot) {
    const int n = newest();
    // t is the current inverse times the newest row's kernel values against the n positions before
    // it.
    std::vector<real> t(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        real sum = 0;
        for (int j = 0; j < n; ++j) sum += inverseAt(i, j) * kernelAt(n, j);
        t[static_cast<size_t>(i)] = sum;
    }
    // s = k(n,n) + 1 − kᵀt. Example: one element stored as 3 (held as 4, inverse 0.25), then
    // k(1,0) = 2 and k(1,1) = 7 give t = 0.5 and s = 8 − 1 = 7.
    real s = kernelAt(n, n) + 1;
    for (int i = 0; i < n; ++i) s -= kernelAt(n, i) * t[static_cast<size_t>(i)];
    *pivot = s;
    // The check comes before any write, so a refusal leaves the diagonal without its +1 and the
    // inverse unchanged; 1/s is tested too, since a tiny s can overflow it.
    if (s == 0 || !std::isfinite(s) || !std::isfinite(1 / s)) return false;

    kernelAt(n, n) += 1;
    // Bordered inverse: corner 1/s, new row −t/s, old block plus t·tᵀ/s; in the example 1/7, −1/14
    // and 0.25 + 0.25/7 = 2/7.
    inverse[static_cast<size_t>(packed(n, n))] = 1 / s;
    for (int i = 0; i < n; ++i) {
        const real ti = t[static_cast<size_t>(i)];
        inverse[static_cast<size_t>(packed(n, i))] = -ti / s;
        for (int j = 0; j <= i; ++j)
            inverse[static_cast<size_t>(packed(i, j))] += ti * t[static_cast<size_t>(j)] / s;
    }
    finalised[static_cast<size_t>(n)] = 1;
    return true;
}

void SimlearnTheory::retractAdd(int i) {
    freeSlots.push_back(i);
    present[static_cast<size_t>(i)] = 0;
}

SimlearnTheory::real SimlearnTheory::maxPredict(int x) const {
    const int m = newest();
    real v = 0;
    for (int i = 0; i < m; ++i) {
        real alpha = 0;
        // alpha is recomputed for every i. Example: inverse 0.25 and target 2 give alpha 0.5, and
        // k(1,0) = 2 gives 1.
        for (int j = 0; j < m; ++j) alpha += inverseAt(i, j) * targets[static_cast<size_t>(j)];
        v += alpha * kernelAt(x, i);
    }
    return v;
}

void SimlearnTheory::Print(std::ostream &os) const {
    for (int i = 0; i < dim; ++i) {
        if (!present[static_cast<size_t>(i)]) continue;
        os << i << " | ";
        for (int j = 0; j < dim; ++j)
            if (present[static_cast<size_t>(j)]) os << kernelAt(i, j) << " ";
        os << "\n";
    }
    os << "\n";
    for (int i = 0; i < dim; ++i) {
        if (!present[static_cast<size_t>(i)]) continue;
        os << i << " i| ";
        for (int j = 0; j < dim; ++j)
            if (present[static_cast<size_t>(j)]) os << inverseAt(i, j) << " ";
        os << "\n";
    }
    os << "\n";
}
