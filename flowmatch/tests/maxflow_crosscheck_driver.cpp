// Reads networks from standard input and writes what MaxFlow makes of each. A network is
// "n source sink m" followed by m edges "u v capacity cost"; the answer line is
// "flow cost".
#include <cstdio>
#include <iostream>

#include "flow_network.h"

int main() {
    int n, source, sink, m;
    while (std::cin >> n >> source >> sink >> m) {
        FlowNetwork net(n);
        for (int k = 0; k < m; ++k) {
            int u, v, capacity;
            double cost;
            if (!(std::cin >> u >> v >> capacity >> cost)) return 2;
            net.setEdge(u, v, capacity, cost);
        }
        FlowNetworkFlow f(&net);
        f.MaxFlow(source, sink);
        std::printf("%lld %.17g\n", static_cast<long long>(f.totalFlow), f.totalCost);
    }
    return 0;
}
