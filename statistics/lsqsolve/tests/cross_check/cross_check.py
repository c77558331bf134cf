"""Cross-checks the least-squares fit against numpy.linalg.lstsq.

On random well-conditioned fixtures (some with an all-zero attribute column, whose coefficient
must be 0.0, as lstsq's minimum-norm solution gives it) the coefficients match lstsq's within
1e-4 and the residual matches the root-mean-square of lstsq's residuals within 1e-4.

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


def main():
    probe = sys.argv[1]
    rng = random.Random(20261214)
    fixtures = [fixture(rng) for _ in range(300)]
    lines = []
    for X, y in fixtures:
        n, p = X.shape
        lines.append(" ".join([str(n), str(p)] + ["%.17g" % v for v in X.flatten()] + ["%.17g" % v for v in y]))
    out = subprocess.run([probe], input="\n".join(lines) + "\n", capture_output=True, text=True,
                         timeout=60, check=True).stdout.splitlines()
    if len(out) != len(fixtures):
        print(f"probe answered {len(out)} fixtures of {len(fixtures)}")
        return 1
    failures = []
    worst = 0.0
    for k, ((X, y), row) in enumerate(zip(fixtures, out)):
        n, p = X.shape
        A = np.hstack([np.ones((n, 1)), X])
        want, *_ = np.linalg.lstsq(A, y, rcond=None)
        rms = float(np.sqrt(np.mean((y - A @ want) ** 2)))
        got = [float(v) for v in row.split()]
        if len(got) != p + 2:
            failures.append(f"fixture {k}: answer {row!r}")
            continue
        for j in range(p + 1):
            worst = max(worst, abs(got[j] - want[j]))
            if not abs(got[j] - want[j]) <= 1e-4:
                failures.append(f"fixture {k} (n={n}, p={p}) coefficient {j}: {got[j]!r} against {want[j]!r}")
        if not abs(got[-1] - rms) <= 1e-4:
            failures.append(f"fixture {k} (n={n}, p={p}) residual: {got[-1]!r} against {rms!r}")
    print(f"largest coefficient difference {worst:.3g}")
    for f in failures[:20]:
        print(f)
    print(f"{len(fixtures)} fixtures, {len(failures)} mismatches")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
