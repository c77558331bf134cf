// A kernel regression model that grows one element at a time. The logic program supplies the
// kernel value of every pair of elements and the target of every element; the model keeps the
// kernel, the targets and the inverse of (kernel + identity) over the finalised elements, which
// a bordering update keeps current as each new element is finalised. A new element's target is
// predicted, as kernel ridge regression with ridge 1 does, from the elements before it.
//
// Positions are 0 .. dim-1. Only the newest position (dim-1) is ever finalised, predicted or
// retracted, and an element is added only once the newest is finalised or retracted, so every
// position before the newest is finalised; a retracted position is handed out again by the next
// add, so dim never shrinks.
#pragma once

#include <iosfwd>
#include <utility>
#include <vector>

class SimlearnTheory {
public:
    using real = long double;

    std::vector<int> freeSlots;     // retracted indices, reused last-in first-out
    int elementCount = 0;           // indices handed out so far
    int dim = 0;                    // positions in every per-element structure
    int packedSize = 0;             // dim * (dim + 1) / 2
    std::vector<int> present;       // per position: 1 in use, 0 retracted
    std::vector<int> finalised;     // per position: 1 once its row is part of the inverse
    std::vector<real> targets;      // per position
    std::vector<real> kernel;       // packed symmetric; a finalised diagonal entry holds k + 1
    std::vector<real> inverse;      // packed symmetric inverse of (kernel + I) over finalised ones

    SimlearnTheory() = default;
    // Creation with an initial term: the term is not used.
    explicit SimlearnTheory(long) {}

    // Packed position of entry (i, j); either order.
    static long packed(int i, int j) {
        if (i < j) std::swap(i, j);
        return static_cast<long>(i) * (i + 1) / 2 + j;
    }
    bool validIndex(int i) const { return i >= 0 && i < dim; }
    int newest() const { return dim - 1; }

    // Adds an element with target y and returns its index (the newest is finalised or
    // retracted: the caller checks).
    int addElement(real y);
    real &kernelAt(int i, int j) { return kernel[static_cast<size_t>(packed(i, j))]; }
    real kernelAt(int i, int j) const { return kernel[static_cast<size_t>(packed(i, j))]; }
    real inverseAt(int i, int j) const { return inverse[static_cast<size_t>(packed(i, j))]; }

    // Finalises the newest position (present and not finalised: the caller checks). False, with
    // the model unchanged, when the update's pivot s is 0 or not finite; *s receives it.
    bool finalizeAdd(real *s);
    // Gives the newest position back (present and not finalised: the caller checks).
    void retractAdd(int i);
    // The prediction for the newest position from the positions before it.
    real maxPredict(int x) const;

    // The two blocks of the printout: kernel rows, then inverse rows, of the present positions.
    void Print(std::ostream &os) const;

private:
    void grow();
};
