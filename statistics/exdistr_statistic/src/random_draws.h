// The library's pseudo-random generator for the permutations of the randomisation tests: a fixed
// start state, never reseeded, so that every run makes the same permutations.
#pragma once

#include <vector>

namespace nodemetrics {

// The next draw, 0 to 32767.
int random_draw();
// Back to the start state (for tests).
void random_reset();
// A permutation of 0 .. k-1 by the inside-out shuffle.
std::vector<int> random_permutation(int k);

}  // namespace nodemetrics
