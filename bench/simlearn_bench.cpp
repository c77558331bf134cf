// Benchmark of the kernel regression model: 500 elements of a Gaussian kernel over random
// points, each added, given its kernel values, predicted and finalised, as a learner does.
// Prints the time and the last prediction (a check that the work was done).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "simlearn_theory.h"

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 500;
    std::mt19937 random(20261214);
    std::normal_distribution<double> normal;
    std::vector<std::vector<double>> points(static_cast<size_t>(n), std::vector<double>(4));
    for (auto &p : points)
        for (double &x : p) x = normal(random);
    auto kernel = [&](int i, int j) {
        double d = 0;
        for (int k = 0; k < 4; ++k) d += std::pow(points[size_t(i)][size_t(k)] - points[size_t(j)][size_t(k)], 2);
        return std::exp(-d / 2);
    };

    const auto start = std::chrono::steady_clock::now();
    SimlearnTheory model;
    long double prediction = 0;
    for (int e = 0; e < n; ++e) {
        const int i = model.addElement(points[size_t(e)][0] + points[size_t(e)][1]);
        for (int j = 0; j <= i; ++j) model.kernelAt(i, j) = kernel(i, j);
        prediction = model.maxPredict(i);
        long double s;
        if (!model.finalizeAdd(&s)) return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("simlearn: %d adds (store, predict, finalise) in %.1f ms; last prediction %.6Lf\n",
                n, ms, prediction);
    return 0;
}
