#!/usr/bin/python3
"""Cross-checks the kernel regression model against numpy and scikit-learn on random positive
semi-definite kernels: after every finalisation the model's inverse equals inv(K + I) over the
elements so far, and every prediction equals KernelRidge(alpha=1, kernel='precomputed') fitted
on the elements before it. usage: simlearn_crosscheck.py DRIVER"""
import subprocess
import sys

try:
    import numpy as np
    from sklearn.kernel_ridge import KernelRidge
except ImportError as missing:
    print(f"skipped: {missing.name} is not installed")
    sys.exit(77)

TOLERANCE = 1e-9


def random_case(rng, n):
    features = rng.normal(size=(n, rng.integers(1, 6)))
    if rng.random() < 0.5:
        kernel = features @ features.T                     # linear kernel, often of low rank
    else:
        sq = ((features[:, None, :] - features[None, :, :]) ** 2).sum(-1)
        kernel = np.exp(-sq / 2)                            # Gaussian kernel
    return kernel, rng.normal(scale=3, size=n)


def run_driver(driver, kernel, targets):
    n = len(targets)
    text = f"{n}\n" + " ".join(repr(float(v)) for v in targets) + "\n"
    text += "\n".join(" ".join(repr(float(v)) for v in row) for row in kernel) + "\n"
    out = subprocess.run([driver], input=text, capture_output=True, text=True, timeout=60)
    if out.returncode != 0:
        raise SystemExit(f"driver failed with status {out.returncode}: {out.stderr}")
    predictions, inverses = {}, {}
    for line in out.stdout.splitlines():
        kind, index, *values = line.split()
        (predictions if kind == "pred" else inverses)[int(index)] = [float(v) for v in values]
    return predictions, inverses


def unpack(packed, n):
    full = np.zeros((n, n))
    for i in range(n):
        for j in range(i + 1):
            full[i, j] = full[j, i] = packed[i * (i + 1) // 2 + j]
    return full


def check(driver, rng, n):
    kernel, targets = random_case(rng, n)
    predictions, inverses = run_driver(driver, kernel, targets)
    failures = 0
    for e in range(n):
        expected_inverse = np.linalg.inv(kernel[:e + 1, :e + 1] + np.eye(e + 1))
        got = unpack(inverses[e], e + 1)
        if not np.allclose(got, expected_inverse, rtol=TOLERANCE, atol=TOLERANCE):
            print(f"n={n} element {e}: inverse differs by {np.abs(got - expected_inverse).max()}")
            failures += 1
        if e == 0:
            expected = 0.0
        else:
            model = KernelRidge(alpha=1, kernel="precomputed").fit(kernel[:e, :e], targets[:e])
            expected = model.predict(kernel[e:e + 1, :e])[0]
        if abs(predictions[e][0] - expected) > TOLERANCE * max(1.0, abs(expected)):
            print(f"n={n} element {e}: prediction {predictions[e][0]} against {expected}")
            failures += 1
    return failures


def main():
    driver = sys.argv[1]
    rng = np.random.default_rng(20261214)
    results = [check(driver, rng, int(n)) for n in rng.integers(1, 40, size=25)]
    failed = sum(1 for r in results if r)
    print(f"{len(results) - failed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


main()
