"""Cross-checks the library's regression measures against independent implementations.

On random samples: the F statistic formed from a split's sums of squares against
scipy.stats.f_oneway, the leaf's mean, standard error and sum of squares against numpy and
scipy.stats.sem, the residual spread against numpy.polyfit (ddof 0), the prediction errors against
numpy.corrcoef and sklearn's mean_absolute_error and mean_squared_error per column, the best
threshold of a single cut against sklearn's depth-1 trees (entropy in bits for the gain, Gini, and
the sum of squares for the regression reduction), and the F tables against scipy.stats.f.ppf.

usage: regression_cross_check.py PROBE   (exit 77 when a package is missing)
"""
import random
import subprocess
import sys

try:
    import numpy as np
    from scipy.stats import f, f_oneway, sem
    from sklearn.metrics import mean_absolute_error, mean_squared_error
    from sklearn.tree import DecisionTreeClassifier, DecisionTreeRegressor
except ImportError as e:  # pragma: no cover
    print(f"skipped: {e.name} is not installed (python3-numpy, python3-scipy, python3-sklearn)")
    sys.exit(77)

failures = []


def check(what, got, want, tolerance):
    if not abs(got - want) <= tolerance:
        failures.append(f"{what}: {got!r} against {want!r}")


def fmt(values):
    return " ".join("%.17g" % v for v in values)


def cut_scores(x, t, score):
    """The score of every cut between distinct sorted values."""
    order = np.argsort(x)
    xs, ts = np.array(x)[order], np.array(t)[order]
    return [score(ts[:i], ts[i:]) for i in range(1, len(xs))], xs


def entropy(t):
    _, counts = np.unique(t, return_counts=True)
    p = counts / len(t)
    return -np.sum(p * np.log2(p))


def gini(t):
    _, counts = np.unique(t, return_counts=True)
    p = counts / len(t)
    return 1 - np.sum(p * p)


def ss(t):
    return np.sum((t - np.mean(t)) ** 2)


def main():
    probe = sys.argv[1]
    rng = random.Random(1214)
    lines, checks = [], []

    for _ in range(100):
        n = rng.randint(5, 40)
        y = [round(rng.uniform(-50, 50), 3) for _ in range(n)]
        c = rng.randint(2, n - 2)
        lines.append(f"regress {n} {fmt(y)} {c}")
        checks.append(("regress", y, c))
    for _ in range(100):
        n = rng.randint(3, 40)
        x = [rng.uniform(-10, 10) for _ in range(n)]
        y = [2 * a + rng.gauss(0, 3) for a in x]
        lines.append(f"spread {n} {fmt(x)} {fmt(y)}")
        checks.append(("spread", x, y))
    for _ in range(30):
        rows, cols = rng.randint(3, 20), rng.randint(1, 4)
        a = [rng.uniform(0, 10) for _ in range(rows * cols)]
        b = [v + rng.gauss(0, 2) for v in a]
        lines.append(f"error {rows} {cols} {fmt(a)} {fmt(b)}")
        checks.append(("error", rows, cols, a, b))
    for kind in ("gain", "gini", "ss"):
        for _ in range(60):
            n = rng.randint(6, 40)
            x = rng.sample(range(1000), n)
            if kind == "ss":
                t = [rng.uniform(0, 20) + (15 if v > 500 else 0) for v in x]
                score = lambda l, r: ss(np.concatenate([l, r])) - ss(l) - ss(r)
            else:
                t = [1 if rng.random() < (0.8 if v > 400 else 0.2) else 0 for v in x]
                measure = entropy if kind == "gain" else gini
                score = lambda l, r, m=measure: m(np.concatenate([l, r])) - (len(l) * m(l) + len(r) * m(r)) / (len(l) + len(r))
            scores, _ = cut_scores(x, t, score)
            best = max(scores)
            if best <= 1e-6 or sum(1 for s in scores if abs(s - best) < 1e-9) != 1:
                continue  # only samples with one best cut
            lines.append(f"split {kind} {n} {fmt(x)} {fmt(t)}")
            checks.append(("split", kind, x, t))
    for index, alpha, last, tolerance in ((1, 0.05, 30, 0.003), (2, 0.01, 30, 0.005), (3, 0.1, 20, 0.006),
                                          (4, 0.005, 30, 0.021), (5, 0.001, 30, 0.008)):
        for df in range(1, last + 1):
            lines.append(f"fcrit {index} {df}")
            checks.append(("fcrit", alpha, df, tolerance))

    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True, timeout=60,
                         check=True).stdout.splitlines()
    if len(out) != len(checks):
        failures.append(f"the probe answered {len(out)} of {len(checks)} lines")
    for case, answer in zip(checks, out):
        got = [float(v) for v in answer.split()]
        if case[0] == "regress":
            _, y, c = case
            y = np.array(y)
            covered, rest, parent, value, mean, stderr, sumsq = got
            n = len(y)
            check(f"F {case}", (n - 2) * (parent - covered - rest) / (covered + rest),
                  f_oneway(y[:c], y[c:]).statistic, 1e-8 * max(1.0, abs(f_oneway(y[:c], y[c:]).statistic)))
            check(f"difference of means {case}", value, abs(np.mean(y[:c]) - np.mean(y[c:])), 1e-9)
            check(f"mean {case}", mean, np.mean(y), 1e-9)
            check(f"standard error {case}", stderr, sem(y), 1e-9)
            check(f"sum of squares {case}", sumsq, ss(y), 1e-7)
        elif case[0] == "spread":
            _, x, y = case
            residuals = np.array(y) - np.polyval(np.polyfit(x, y, 1), x)
            check(f"spread {case}", got[0], np.std(residuals), 1e-7)
        elif case[0] == "error":
            _, rows, cols, a, b = case
            a, b = np.array(a).reshape(rows, cols), np.array(b).reshape(rows, cols)
            for k in range(cols):
                check(f"correlation {k}", got[k], np.corrcoef(a[:, k], b[:, k])[0, 1], 1e-9)
                check(f"mean absolute error {k}", got[cols + k], mean_absolute_error(b[:, k], a[:, k]), 1e-9)
                check(f"mean squared error {k}", got[2 * cols + k], mean_squared_error(b[:, k], a[:, k]), 1e-9)
        elif case[0] == "split":
            _, kind, x, t = case
            X = np.array(x, dtype=float).reshape(-1, 1)
            if kind == "ss":
                tree = DecisionTreeRegressor(max_depth=1).fit(X, t)
            else:
                tree = DecisionTreeClassifier(max_depth=1, criterion="entropy" if kind == "gain" else "gini").fit(X, t)
            s = tree.tree_
            n = s.weighted_n_node_samples
            drop = s.impurity[0] - (n[1] * s.impurity[1] + n[2] * s.impurity[2]) / n[0]
            if kind == "ss":
                drop *= n[0]  # the regression reduction is a sum of squares, not a variance
            check(f"threshold {kind} {x} {t}", got[0], s.threshold[0], 1e-9)
            check(f"value {kind} {x} {t}", got[1], drop, 1e-7)
        elif case[0] == "fcrit":
            _, alpha, df, tolerance = case
            want = f.ppf(1 - alpha, 1, df)
            check(f"F({alpha}, 1, {df})", got[0], want, tolerance * want)
    for message in failures:
        print(message)
    print(f"{len(checks)} cases checked, {len(failures)} differences")
    sys.exit(1 if failures else 0)


main()
