#!/usr/bin/env python3
"""Distances of the river-sites data worked out independently with numpy, in
double precision, for the comparison with what KXDist saves.

    /usr/bin/python3 sites_reference.py > sites_expected.txt

(python3-numpy; run outside the build).  It reads sites.dat beside it and
writes, for every pair of sites in the order (2,1), (3,1), (3,2), (4,1), ...
(the strictly lower triangle of the square matrix, row by row), one line with
the distances of the columns below, in this order.  The test feeds KXDist
the same choices and compares the saved file with these values to the four
significant digits that the file keeps.
"""
import os

import numpy as np

# Columns: distance type, variables (numbered from 1), reciprocal, maximum.
COLUMNS = [
    ("euclidean", [3, 4], False, 0.0),
    ("euclidean standardized", [2, 3, 4, 10], False, 0.0),
    ("squared euclidean", [3, 4], False, 0.0),
    ("squared euclidean standardized", [2, 10], False, 0.0),
    ("proportion", [5, 6, 7, 8, 9], False, 0.0),
    ("samples", [1], False, 0.0),
    ("euclidean", [3, 4], True, 2.0),
    ("proportion", [5, 6, 7, 8, 9], False, 0.6),
]


def read(path):
    with open(path) as f:
        f.readline()
        n, m = (int(t) for t in f.readline().split())
        values = np.array(f.read().split(), dtype=float)[: n * m]
    return values.reshape(n, m)


def square(kind, x):
    if "standardized" in kind:
        x = (x - x.mean(axis=0)) / x.std(axis=0)  # population SD
    if kind.startswith("squared") or kind.startswith("euclidean"):
        diff = x[:, None, :] - x[None, :, :]
        d2 = (diff ** 2).sum(axis=2)
        return d2 if kind.startswith("squared") else np.sqrt(d2)
    if kind == "proportion":
        p = x / x.sum(axis=1, keepdims=True)
        return 0.5 * np.abs(p[:, None, :] - p[None, :, :]).sum(axis=2)
    # Sample differences: 1/(n-1) within a sample of n sites, 0 between.
    groups = np.rint(x[:, 0]).astype(int)
    size = np.array([(groups == g).sum() for g in groups], dtype=float)
    same = groups[:, None] == groups[None, :]
    with np.errstate(divide="ignore"):
        within = 1.0 / (size[:, None] - 1.0)
    return np.where(same, within, 0.0)


def main():
    data = read(os.path.join(os.path.dirname(os.path.abspath(__file__)), "sites.dat"))
    rows, cols = np.tril_indices(data.shape[0], -1)
    out = []
    for kind, variables, reciprocal, maximum in COLUMNS:
        d = square(kind, data[:, [v - 1 for v in variables]])[rows, cols]
        if reciprocal:
            d = 1.0 / d
        if maximum > 0:
            d = np.minimum(d, maximum)
        out.append(d)
    print("# %d pairs, %d columns: %s" % (len(rows), len(COLUMNS), "; ".join(
        "%s of %s%s%s" % (k, v, ", reciprocal" if r else "", ", maximum %g" % m if m else "")
        for k, v, r, m in COLUMNS)))
    for k in range(len(rows)):
        print(" ".join("%.17g" % c[k] for c in out))


if __name__ == "__main__":
    main()
