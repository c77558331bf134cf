#!/usr/bin/python3
"""Cross-checks FlowNetworkFlow::MaxFlow against networkx on small random networks: the flow
must be networkx's maximum flow and the cost that of its max_flow_min_cost, also where the
capacities come near the largest int and the flow passes it. Networks where the least cost can
only be had by taking flow back are counted (a greedy search over spare capacity alone misses
their optimum), and there must be some among them.
usage: maxflow_crosscheck.py DRIVER"""
import random
import subprocess
import sys

try:
    import networkx as nx
except ImportError:
    print("skipped: networkx is not installed")
    sys.exit(77)

CASES = 300
# Networks whose capacities come near the largest int: their flows do not fit an int.
BIG = 60


def random_network(rng, capacities=(1, 5)):
    n = rng.randint(2, 9)
    density = rng.uniform(0.2, 0.8)
    edges = [(u, v, rng.randint(*capacities), rng.randint(0, 9))
             for u in range(n) for v in range(n) if u != v and rng.random() < density]
    return n, 0, n - 1, edges


def graph_of(n, edges):
    g = nx.DiGraph()
    g.add_nodes_from(range(n))
    for u, v, capacity, cost in edges:
        g.add_edge(u, v, capacity=capacity, weight=cost)
    return g


def greedy_without_taking_back(n, source, sink, edges):
    """Cheapest paths over spare capacity only: what a search that never takes flow back finds."""
    spare = {(u, v): c for u, v, c, _ in edges}
    cost = {(u, v): w for u, v, _, w in edges}
    flow_total = cost_total = 0
    while True:
        g = nx.DiGraph()
        g.add_nodes_from(range(n))
        for (u, v), c in spare.items():
            if c > 0:
                g.add_edge(u, v, weight=cost[(u, v)])
        try:
            path = nx.dijkstra_path(g, source, sink)
        except nx.NetworkXNoPath:
            return flow_total, cost_total
        steps = list(zip(path, path[1:]))
        delta = min(spare[s] for s in steps)
        for s in steps:
            spare[s] -= delta
            cost_total += delta * cost[s]
        flow_total += delta


def main():
    driver = sys.argv[1]
    rng = random.Random(20261214)
    networks = [random_network(rng) for _ in range(CASES - BIG)]
    networks += [random_network(rng, (10 ** 9, 2 ** 31 - 1)) for _ in range(BIG)]
    text = "".join(f"{n} {s} {t} {len(e)}\n" + "".join(f"{u} {v} {c} {w}\n" for u, v, c, w in e)
                   for n, s, t, e in networks)
    out = subprocess.run([driver], input=text, capture_output=True, text=True, timeout=120)
    if out.returncode != 0:
        raise SystemExit(f"driver failed with status {out.returncode}: {out.stderr}")
    answers = out.stdout.split("\n")
    failed = taken_back = 0
    for k, (n, source, sink, edges) in enumerate(networks):
        flow, cost = answers[k].split()
        g = graph_of(n, edges)
        expected_flow = nx.maximum_flow_value(g, source, sink)
        expected_cost = nx.cost_of_flow(g, nx.max_flow_min_cost(g, source, sink))
        if int(flow) != expected_flow or abs(float(cost) - expected_cost) > 1e-9:
            print(f"network {k}: flow {flow} cost {cost}, expected {expected_flow} {expected_cost}")
            failed += 1
        if greedy_without_taking_back(n, source, sink, edges) != (expected_flow, expected_cost):
            taken_back += 1
    print(f"{taken_back} of {CASES} networks need flow taken back")
    if taken_back == 0:
        print("no network needed flow taken back: the sample shows nothing")
        failed += 1
    print(f"{CASES - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


main()
