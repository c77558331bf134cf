// A dense flow network and a min-cost max-flow over it.
//
// FlowNetwork holds n * n edge records (the edge u -> v at u * n + v; capacity 0 means no edge).
// FlowNetworkFlow holds a flow on such a network and its totals; MaxFlow pushes flow from a
// source to a sink along successively cheapest augmenting paths until none is left, adding what
// it pushed to totalFlow and totalCost. Nothing is reset first: a new FlowNetworkFlow starts from
// zero flow and totals. Edge costs must not be negative.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct FlowEdge {
    double unused = 0;   // kept for the record layout; the network does not read it
    double cost = 0;
    int capacity = 0;
};

class FlowNetwork {
public:
    std::vector<FlowEdge> edges;  // n * n records
    int nodeCount = 0;
    int flowCount = 0;            // entries of a flow array over this network: n * n

    FlowNetwork() = default;
    // n nodes and no edges.
    explicit FlowNetwork(int n);
    // Sets the edge u -> v.
    void setEdge(int u, int v, int capacity, double cost);
    FlowEdge &edge(int u, int v) { return edges[static_cast<size_t>(u) * nodeCount + v]; }
    const FlowEdge &edge(int u, int v) const { return edges[static_cast<size_t>(u) * nodeCount + v]; }
};

class FlowNetworkFlow {
public:
    FlowNetwork *network = nullptr;
    std::vector<int> flow;        // flow[u * n + v]: the flow on u -> v
    double totalCost = 0;
    int64_t totalFlow = 0;  // a sum of int capacities: an int cannot hold it

    FlowNetworkFlow() = default;
    // Zero flow over the network.
    explicit FlowNetworkFlow(FlowNetwork *net);

    int &flowOn(int u, int v) { return flow[static_cast<size_t>(u) * network->nodeCount + v]; }

    // Pushes flow from source to sink at least cost. A source or sink outside 0 .. n-1, an edge
    // cost that is negative or not finite, or edge costs that sum to the search's bound 1e100
    // (a path that dear would be taken for none), is reported on the error stream and nothing
    // is pushed.
    void MaxFlow(int source, int sink);

private:
    struct Label;
    bool validNetwork(int source, int sink) const;
    std::vector<double> startPotentials(int sink);
    bool augment(int source, int sink, std::vector<Label> &labels, std::vector<double> &potential);
};
