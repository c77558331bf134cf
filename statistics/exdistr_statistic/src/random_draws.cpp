/*
 * Keeps one shared generator state, starting at 1, that every random_draw advances by a step
 * modulo 2^32. random_permutation spends its draws on an inside-out shuffle, so each permutation
 * depends on every draw made since the last random_reset.
 */
#include "random_draws.h"

#include <cstddef>
#include <cstdint>

namespace nodemetrics {

namespace {

uint32_t state = 1;

}  // namespace

int random_draw() {
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7fffu);
}

void random_reset() { state = 1; }

std::vector<int> random_permutation(int k) {
    std::vector<int> p(static_cast<size_t>(k > 0 ? k : 0));
    for (int i = 1; i < k; ++i) {
        // One draw covers 32768 positions; beyond, two draws make a 30-bit number.
        uint32_t r = static_cast<uint32_t>(random_draw());
        if (i + 1 > 32768) r = (r << 15) | static_cast<uint32_t>(random_draw());
        const auto j = static_cast<size_t>(r % static_cast<uint32_t>(i + 1));
        // p[i] is still 0 here, so when j equals i it must take i itself; for example i=1, j=0
        // gives p=[1,0].
        p[static_cast<size_t>(i)] = j == static_cast<size_t>(i) ? i : p[j];
        p[j] = i;
    }
    return p;
}

}  // namespace nodemetrics
