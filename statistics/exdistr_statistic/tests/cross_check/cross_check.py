"""Cross-checks the library's class-count measures against independent implementations.

On random count tables: the entropy of the node against scipy.stats.entropy (base 2), the
information gain against sklearn's mutual information (in bits), the gain ratio against that
gain over the entropy of the split, and Pearson's statistic and its p-value against
scipy.stats.chi2_contingency without correction; and the chi-square tail probability against
scipy.stats.chi2.sf (1e-8 where x and df are at most 1000, 2e-5 beyond). On tables with counts
so far apart that a class's share underflows to 0 (such a share counts as a zero count): the
entropy, gain and gain ratio against scipy.stats.entropy.

usage: cross_check.py PROBE   (exit 77 when a package is missing)
"""
import math
import random
import subprocess
import sys

try:
    import numpy as np
    from scipy.stats import chi2, chi2_contingency, entropy
    from sklearn.metrics import mutual_info_score
except ImportError as e:  # pragma: no cover
    print(f"skipped: {e.name} is not installed (python3-numpy, python3-scipy, python3-sklearn)")
    sys.exit(77)


def random_table(rng):
    q = rng.randint(2, 6)
    while True:
        node = [rng.randint(0, 30) for _ in range(q)]
        test = [rng.randint(0, n) for n in node]
        w, n = sum(test), sum(node)
        if 0 < w < n and sum(1 for x in node if x > 0) >= 2:
            return node, test


def run_probe(probe, lines):
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         timeout=60, check=True).stdout
    return [list(map(float, row.split())) for row in out.splitlines()]


def main():
    probe = sys.argv[1]
    rng = random.Random(20261214)
    tables = [random_table(rng) for _ in range(300)]
    points = [(rng.uniform(0, 1000), rng.randint(1, 1000)) for _ in range(300)]
    points += [(rng.uniform(0, 3000), rng.randint(1001, 3000)) for _ in range(100)]
    points += [(x, df) for df in (1, 2, 5, 30, 999, 1000) for x in (0.001, df * 0.5, df, df * 2.0)]
    # Shares of 1e-300 in 2e30 (and less) underflow to 0; 1e-310 in 1e10 is subnormal.
    extremes = [([1e-300, 1e30, 1e30], [0, 1e30, 0]),
                ([1e-300, 1e30, 1e30], [1e-300, 1e30, 0]),
                ([1e-300, 1e30, 1e30, 1e-320], [1e-300, 0, 1e30, 0]),
                ([1e-310, 1e10, 3e10], [1e-310, 1e10, 1e10])]
    lines = ["table %d %s %s" % (len(n), " ".join(map(str, n)), " ".join(map(str, t))) for n, t in tables]
    lines += ["table %d %s %s" % (len(n), " ".join("%.17g" % x for x in n), " ".join("%.17g" % x for x in t))
              for n, t in extremes]
    lines += ["chiprob %.17g %d" % p for p in points]
    results = run_probe(probe, lines)
    failures = []

    def check(what, got, want, tolerance):
        if not abs(got - want) <= tolerance:
            failures.append(f"{what}: {got!r} against {want!r}")

    def split_entropies(node, test):
        rest = [n - t for n, t in zip(node, test)]
        n, w = sum(node), sum(test)
        gain = entropy(node, base=2) - (w * entropy(test, base=2) + (n - w) * entropy(rest, base=2)) / n
        return gain, gain / entropy([w, n - w], base=2)

    for (node, test), (h, gain, ratio, x, p) in zip(tables, results):
        rest = [n - t for n, t in zip(node, test)]
        check(f"entropy {node}", h, entropy(node, base=2), 1e-12)
        contingency = np.array([test, rest])
        check(f"gain {node} {test}", gain, mutual_info_score(None, None, contingency=contingency) / math.log(2), 1e-12)
        if gain > 1e-6:  # an unacceptable gain ratio keeps no value
            check(f"gain ratio {node} {test}", ratio, split_entropies(node, test)[1], 1e-12)
        kept = np.array([[t, r] for t, r in zip(test, rest) if t + r > 0]).T  # classes present
        stat, _, _, _ = chi2_contingency(kept, correction=False)
        check(f"X {node} {test}", x, stat, 1e-9 * max(1.0, stat))
        # Classes absent from the node still count among the degrees of freedom (Q - 1).
        check(f"p {node} {test}", p, chi2.sf(stat, len(node) - 1), 1e-8)
    for (node, test), (h, gain, ratio, _, _) in zip(extremes, results[len(tables):]):
        want_gain, want_ratio = split_entropies(node, test)
        check(f"entropy {node}", h, entropy(node, base=2), 1e-12)
        check(f"gain {node} {test}", gain, want_gain, 1e-12)
        check(f"gain ratio {node} {test}", ratio, want_ratio, 1e-12)
    for (x, df), (p,) in zip(points, results[len(tables) + len(extremes):]):
        tolerance = 1e-8 if x <= 1000 and df <= 1000 else 2e-5
        check(f"chiprob({x}, {df})", p, chi2.sf(x, df), tolerance)
    if len(results) != len(tables) + len(extremes) + len(points):
        failures.append(f"the probe answered {len(results)} of {len(lines)} lines")
    for f in failures:
        print(f)
    print(f"{len(tables) + len(extremes)} tables and {len(points)} chi-square points checked, "
          f"{len(failures)} differences")
    sys.exit(1 if failures else 0)


main()
