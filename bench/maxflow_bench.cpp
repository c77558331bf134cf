// Benchmark of the min-cost max-flow: a dense random network of 60 nodes (capacities 1..10,
// costs 0..100 on about half of the pairs), MaxFlow from node 0 to node 59, repeated.
// Prints the time per run and the totals of the last run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "flow_network.h"

int main(int argc, char **argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 60;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 20;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> capacity(1, 10), cost(0, 100), coin(0, 1);
    FlowNetwork net(n);
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v)
            if (u != v && coin(random)) net.setEdge(u, v, capacity(random), cost(random));

    FlowNetworkFlow last;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r) {
        last = FlowNetworkFlow(&net);
        last.MaxFlow(0, n - 1);
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("maxflow: n = %d, %.1f ms a run (%d runs); flow %lld, cost %.0f\n", n, ms / runs, runs,
                static_cast<long long>(last.totalFlow), last.totalCost);
    return 0;
}
