// Min-cost max-flow on a dense network.
//
// Each augmenting step labels nodes from the sink outwards, always taking the globally cheapest
// connection from an unlabelled node i to a labelled node j (ascending i, then ascending j; the
// first of equal candidates wins). A step i -> j either takes back flow that runs j -> i, priced
// at minus the cost of j -> i, or uses spare capacity of i -> j at its cost; taking back is
// preferred, being never dearer. Steps that take back flow have negative costs, so candidates
// are compared by costs reduced with node potentials (the cost of each node to the sink found
// by the previous step), which keeps every reduced cost non-negative and the cheapest-first
// labelling exact.
#include "flow_network.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace {

constexpr double NO_CANDIDATE = 1e100;

// The cheaper residual step i -> j: false when there is none.
bool residual_step(FlowNetworkFlow &f, int i, int j, int *residual, double *cost, bool *takesBack) {
    const int back = f.flowOn(j, i);
    if (back > 0) {
        *residual = back;
        *cost = -f.network->edge(j, i).cost;
        *takesBack = true;
        return true;
    }
    const int spare = f.network->edge(i, j).capacity - f.flowOn(i, j);
    if (spare > 0) {
        *residual = spare;
        *cost = f.network->edge(i, j).cost;
        *takesBack = false;
        return true;
    }
    return false;
}

}  // namespace

FlowNetwork::FlowNetwork(int n)
    : edges(static_cast<size_t>(n) * static_cast<size_t>(n)), nodeCount(n), flowCount(n * n) {}

void FlowNetwork::setEdge(int u, int v, int capacity, double cost) {
    edge(u, v).capacity = capacity;
    edge(u, v).cost = cost;
}

FlowNetworkFlow::FlowNetworkFlow(FlowNetwork *net)
    : network(net), flow(static_cast<size_t>(net->flowCount), 0) {}

struct FlowNetworkFlow::Label {
    int pred = -1;         // next node on the way to the sink; -1 unlabelled
    double dist = 0;       // cost from the node to the sink along the labelled path
    double reduced = 0;    // the same in reduced costs: what the search compares
    int residual = 0;      // spare capacity of the step node -> pred
    bool takesBack = false;  // the step takes back flow of pred -> node
};

bool FlowNetworkFlow::validNetwork(int source, int sink) const {
    const int n = network != nullptr ? network->nodeCount : 0;
    if (source < 0 || source >= n || sink < 0 || sink >= n) {
        std::cerr << "FlowNetworkFlow::MaxFlow: source " << source << " or sink " << sink
                  << " outside the nodes 0 .. " << n - 1 << std::endl;
        return false;
    }
    if (flow.size() != static_cast<size_t>(n) * static_cast<size_t>(n) ||
        network->edges.size() != flow.size()) {
        std::cerr << "FlowNetworkFlow::MaxFlow: the flow does not fit the network" << std::endl;
        return false;
    }
    double costs = 0;
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
            const FlowEdge &e = network->edge(u, v);
            if (e.capacity <= 0) continue;
            if (!(e.cost >= 0 && std::isfinite(e.cost))) {
                std::cerr << "FlowNetworkFlow::MaxFlow: edge " << u << " -> " << v
                          << " has the cost " << e.cost << "; costs must be finite and not negative"
                          << std::endl;
                return false;
            }
            costs += e.cost;
        }
    // Every path costs at most the sum, so every candidate of the search stays below its bound.
    if (costs >= NO_CANDIDATE) {
        std::cerr << "FlowNetworkFlow::MaxFlow: the edge costs sum to " << costs << "; they must sum below "
                  << NO_CANDIDATE << std::endl;
        return false;
    }
    return true;
}

// Potentials for a flow that is not zero: every node's cheapest cost to the sink over the
// residual steps (Bellman-Ford), 0 for nodes that cannot reach it. With zero flow no step has
// a negative cost and all potentials are 0.
std::vector<double> FlowNetworkFlow::startPotentials(int sink) {
    const int n = network->nodeCount;
    std::vector<double> potential(static_cast<size_t>(n), 0);
    if (std::all_of(flow.begin(), flow.end(), [](int x) { return x == 0; })) return potential;
    const double unreached = std::numeric_limits<double>::infinity();
    std::fill(potential.begin(), potential.end(), unreached);
    potential[static_cast<size_t>(sink)] = 0;
    for (int round = 1; round < n; ++round) {
        bool changed = false;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                int r;
                double c;
                bool takesBack;
                if (i == j || potential[static_cast<size_t>(j)] == unreached ||
                    !residual_step(*this, i, j, &r, &c, &takesBack))
                    continue;
                if (potential[static_cast<size_t>(j)] + c < potential[static_cast<size_t>(i)]) {
                    potential[static_cast<size_t>(i)] = potential[static_cast<size_t>(j)] + c;
                    changed = true;
                }
            }
        if (!changed) break;
    }
    for (double &p : potential)
        if (p == unreached) p = 0;
    return potential;
}

bool FlowNetworkFlow::augment(int source, int sink, std::vector<Label> &labels,
                              std::vector<double> &potential) {
    const int n = network->nodeCount;
    for (Label &l : labels) l = Label{};
    labels[static_cast<size_t>(sink)].pred = sink;

    while (labels[static_cast<size_t>(source)].pred == -1) {
        double best = NO_CANDIDATE;
        int bestI = -1, bestJ = -1, bestResidual = 0;
        double bestCost = 0;
        bool bestTakesBack = false;
        for (int i = 0; i < n; ++i) {
            if (labels[static_cast<size_t>(i)].pred != -1) continue;
            for (int j = 0; j < n; ++j) {
                const Label &lj = labels[static_cast<size_t>(j)];
                int r;
                double c;
                bool takesBack;
                if (lj.pred == -1 || !residual_step(*this, i, j, &r, &c, &takesBack)) continue;
                const double candidate = lj.reduced + c + potential[static_cast<size_t>(j)] -
                                         potential[static_cast<size_t>(i)];
                if (candidate < best) {
                    best = candidate;
                    bestI = i, bestJ = j, bestResidual = r, bestCost = c, bestTakesBack = takesBack;
                }
            }
        }
        if (bestI == -1) return false;
        Label &li = labels[static_cast<size_t>(bestI)];
        li.pred = bestJ;
        li.reduced = best;
        li.dist = labels[static_cast<size_t>(bestJ)].dist + bestCost;
        li.residual = bestResidual;
        li.takesBack = bestTakesBack;
    }

    int delta = std::numeric_limits<int>::max();
    for (int u = source; u != sink; u = labels[static_cast<size_t>(u)].pred)
        delta = std::min(delta, labels[static_cast<size_t>(u)].residual);
    if (delta <= 0 || source == sink) return false;

    for (int u = source; u != sink; u = labels[static_cast<size_t>(u)].pred) {
        const Label &l = labels[static_cast<size_t>(u)];
        const int v = l.pred;
        if (l.takesBack) {
            flowOn(v, u) -= delta;
            totalCost -= delta * network->edge(v, u).cost;
        } else {
            flowOn(u, v) += delta;
            totalCost += delta * network->edge(u, v).cost;
        }
    }
    totalFlow += delta;

    // Nodes the search did not reach before the source cost at least as much as the source.
    const double reach = labels[static_cast<size_t>(source)].reduced;
    for (int v = 0; v < n; ++v) {
        const Label &l = labels[static_cast<size_t>(v)];
        potential[static_cast<size_t>(v)] += l.pred != -1 ? std::min(l.reduced, reach) : reach;
    }
    return true;
}

void FlowNetworkFlow::MaxFlow(int source, int sink) {
    if (!validNetwork(source, sink) || source == sink) return;
    std::vector<Label> labels(static_cast<size_t>(network->nodeCount));
    std::vector<double> potential = startPotentials(sink);
    while (augment(source, sink, labels, potential)) {
    }
}
