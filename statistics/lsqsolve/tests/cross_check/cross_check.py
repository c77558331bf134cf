"""Cross-checks the least-squares fit against numpy.linalg.lstsq.

On random well-conditioned fixtures (some with an all-zero attribute column, whose coefficient
must be 0.0, as lstsq's minimum-norm solution gives it) the coefficients match lstsq's within
1e-4 and the residual matches the root-mean-square of lstsq's residuals within 1e-4. Fixtures
whose columns are scaled by 1 to 1e30 are fitted as right (each coefficient times its column's
scale within 1e-4 of lstsq's on the unscaled columns) or refused as too large for the fit;
columns scaled by at most 1e15 must be fitted.

usage: cross_check.py PROBE   (exit 77 when numpy is missing)
"""
import random
import subprocess
import sys

try:
    import numpy as np
except ImportError:  # pragma: no cover
    print("skipped: numpy is not installed (python3-numpy)")
    sys.exit(77)


def fixture(rng):
    p = rng.randint(0, 8)
    n = rng.randint(max(3, 3 * p), 80)
    X = np.array([[rng.uniform(-5, 5) for _ in range(p)] for _ in range(n)]).reshape(n, p)
    if p > 1 and rng.random() < 0.3:
        X[:, rng.randrange(p)] = 0.0
    beta = np.array([rng.uniform(-3, 3) for _ in range(p + 1)])
    noise = np.array([rng.gauss(0, rng.choice([0.0, 0.1, 1.0])) for _ in range(n)])
    y = beta[0] + X @ beta[1:] + noise
    return X, y


def scaled_fixture(rng):
    """A fixture whose attribute columns are multiplied by powers of ten from 1 to 1e30."""
    X, y = fixture(rng)
    return X, y, np.array([10.0 ** rng.randint(0, 30) for _ in range(X.shape[1])])


# Targets 3, 5, 7 over the column 1, 2, 3 times 10^k: the fit [1, 2 / 10^k], no residual.
LINES = [(np.array([[1.0], [2.0], [3.0]]), np.array([3.0, 5.0, 7.0]), np.array([10.0 ** k])) for k in range(31)]

# Columns scaled no further than this fit within single precision's range: they must be fitted.
SURELY_FITTED = 1e15


def main():
    probe = sys.argv[1]
    rng = random.Random(20261214)
    fixtures = [fixture(rng) + (None,) for _ in range(300)]
    fixtures += LINES + [scaled_fixture(rng) for _ in range(200)]
    lines = []
    for X, y, scales in fixtures:
        n, p = X.shape
        Xs = X if scales is None else X * scales
        lines.append(" ".join([str(n), str(p)] + ["%.17g" % v for v in Xs.flatten()] + ["%.17g" % v for v in y]))
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         timeout=60, check=True).stdout.splitlines()
    if len(out) != len(fixtures):
        print(f"probe answered {len(out)} fixtures of {len(fixtures)}")
        return 1
    failures = []
    worst = 0.0
    refused = 0
    for k, ((X, y, scales), row) in enumerate(zip(fixtures, out)):
        n, p = X.shape
        # numpy fits the unscaled columns; a scaled column's coefficient is divided by its scale.
        A = np.hstack([np.ones((n, 1)), X])
        want, *_ = np.linalg.lstsq(A, y, rcond=None)
        rms = float(np.sqrt(np.mean((y - A @ want) ** 2)))
        scale = np.ones(p + 1) if scales is None else np.concatenate([[1.0], scales])
        if row == "refused" and scale.max() > SURELY_FITTED:
            refused += 1
            continue
        got = [float(v) for v in row.split()] if row not in ("none", "refused") else []
        if len(got) != p + 2:
            failures.append(f"fixture {k} (scales {scales}): answer {row!r}")
            continue
        for j in range(p + 1):
            difference = abs(got[j] * scale[j] - want[j])
            worst = max(worst, difference)
            if not difference <= 1e-4:
                failures.append(f"fixture {k} (n={n}, p={p}, scales {scales}) coefficient {j}: "
                                f"{got[j]!r} against {want[j] / scale[j]!r}")
        if not abs(got[-1] - rms) <= 1e-4:
            failures.append(f"fixture {k} (n={n}, p={p}) residual: {got[-1]!r} against {rms!r}")
    print(f"largest coefficient difference (times the column's scale) {worst:.3g}")
    for f in failures[:20]:
        print(f)
    print(f"{len(fixtures)} fixtures, {refused} refused as too large, {len(failures)} mismatches")
    if refused == 0:
        print("no fixture was refused: the sample shows nothing")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
