#!/usr/bin/env python3
"""The same test as kx2samp_bench's BM_RAND2S, vectorised in numpy, for
comparison: 5,000 values (the same values and scattered sample numbers),
10,000 randomizations, the permutations drawn in blocks of 500 rows.

Usage: python3 numpy_perm_test.py   (prints randomizations per second)
"""
import time

import numpy as np

NCASE, NRAND, BLOCK = 5000, 10000, 500


def data():
    s = 12345
    x = np.empty(NCASE, dtype=np.float32)
    g = np.empty(NCASE, dtype=np.int32)
    for i in range(NCASE):
        s = (s * 1103515245 + 12345) % 2**32
        x[i] = np.float32((s >> 8) % 1000) * np.float32(0.01)
        g[i] = ((s >> 20) & 1) + 1
    return x, g


def test(x, g, rng):
    one = g <= 1
    centred = x - x.mean()
    d0 = centred[one].mean() - centred[~one].mean()
    tol = max(abs(d0) * 1.0e-6, 1.0e-6)
    counts = np.ones(3)
    done = 1
    while done < NRAND:
        rows = min(BLOCK, NRAND - done)
        perms = rng.permuted(np.broadcast_to(centred, (rows, NCASE)), axis=1)
        dr = perms[:, one].mean(axis=1) - perms[:, ~one].mean(axis=1)
        counts += [(dr <= d0 + tol).sum(), (dr >= d0 - tol).sum(), (abs(dr) >= abs(d0) - tol).sum()]
        done += rows
    return counts * 100.0 / NRAND


def main():
    x, g = data()
    rng = np.random.default_rng(1)
    best = None
    for _ in range(3):
        start = time.perf_counter()
        test(x, g, rng)
        t = time.perf_counter() - start
        best = t if best is None else min(best, t)
    print("numpy %s: %.0f randomizations per second (best of 3: %.3f s for %d)"
          % (np.__version__, (NRAND - 1) / best, best, NRAND - 1))


if __name__ == "__main__":
    main()
