#!/usr/bin/python3
# The threshold search of build/bench/nodemetrics_search (full sort, variance reduction of a real
# target) written with numpy's sort and cumulative sums, on the same values: both directions
# (smaller-than over the values sorted up, greater-than over them sorted down), cuts between
# different values only. Prints the median of five timed runs.
# usage: bench/nodemetrics_search_numpy.py [values]
import sys
import time

import numpy as np


def best_cut(xs, ys):
    n = len(xs)
    w = np.arange(1, n + 1, dtype=float)
    s = np.cumsum(ys)
    q = np.cumsum(ys * ys)
    rw, rs, rq = n - w, s[-1] - s, q[-1] - q
    left = q - s * s / w
    right = np.where(rw > 0, rq - rs * rs / np.maximum(rw, 1), 0.0)
    reduction = (q[-1] - s[-1] * s[-1] / n) - left - right
    allowed = np.r_[xs[1:] != xs[:-1], False]
    best = int(np.argmax(np.where(allowed, reduction, -np.inf)))
    return reduction[best], (xs[best] + xs[best + 1]) / 2


def search(x, y):
    up = np.argsort(x, kind='quicksort')
    smaller = best_cut(x[up], y[up])
    down = up[::-1]
    greater = best_cut(x[down], y[down])
    return greater if smaller[0] < greater[0] else smaller


n = int(sys.argv[1]) if len(sys.argv) > 1 else 10**6
x = (np.arange(n, dtype=np.int64) * 7919 % n).astype(float)
y = np.where(x < n / 2, 1.0, 5.0)
times = []
for _ in range(5):
    start = time.perf_counter()
    value, threshold = search(x, y)
    times.append(time.perf_counter() - start)
print('numpy sort+cumsum %d values: %.3f s (threshold %.1f)' % (n, sorted(times)[2], threshold))
