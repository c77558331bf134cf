"""Cross-checks the library's class-count measures against independent implementations.

On random count tables: the entropy of the node against scipy.stats.entropy (base 2), the
information gain against sklearn's mutual information (in bits), and Pearson's statistic and its
p-value against scipy.stats.chi2_contingency without correction; and the chi-square tail
probability against scipy.stats.chi2.sf (1e-8 where x and df are at most 1000, 2e-5 beyond).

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
    lines = ["table %d %s %s" % (len(n), " ".join(map(str, n)), " ".join(map(str, t))) for n, t in tables]
    lines += ["chiprob %.17g %d" % p for p in points]
    results = run_probe(probe, lines)
    failures = []

    def check(what, got, want, tolerance):
        if not abs(got - want) <= tolerance:
            failures.append(f"{what}: {got!r} against {want!r}")

    for (node, test), (h, gain, x, p) in zip(tables, results):
        rest = [n - t for n, t in zip(node, test)]
        check(f"entropy {node}", h, entropy(node, base=2), 1e-12)
        contingency = np.array([test, rest])
        check(f"gain {node} {test}", gain, mutual_info_score(None, None, contingency=contingency) / math.log(2), 1e-12)
        kept = np.array([[t, r] for t, r in zip(test, rest) if t + r > 0]).T  # classes present
        stat, _, _, _ = chi2_contingency(kept, correction=False)
        check(f"X {node} {test}", x, stat, 1e-9 * max(1.0, stat))
        # Classes absent from the node still count among the degrees of freedom (Q - 1).
        check(f"p {node} {test}", p, chi2.sf(stat, len(node) - 1), 1e-8)
    for (x, df), (p,) in zip(points, results[len(tables):]):
        tolerance = 1e-8 if x <= 1000 and df <= 1000 else 2e-5
        check(f"chiprob({x}, {df})", p, chi2.sf(x, df), tolerance)
    if len(results) != len(tables) + len(points):
        failures.append(f"the probe answered {len(results)} of {len(tables) + len(points)} lines")
    for f in failures:
        print(f)
    print(f"{len(tables)} tables and {len(points)} chi-square points checked, {len(failures)} differences")
    sys.exit(1 if failures else 0)


main()
