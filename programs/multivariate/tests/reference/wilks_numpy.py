#!/usr/bin/python3
"""The three statistics of a comparison of samples worked out independently
in double precision with numpy, for checking the program's routines on a
realistic data set.

    /usr/bin/python3 wilks_numpy.py DATAFILE SAMPLE-VARIABLE DATA-VARIABLES [standardize]

(variable numbers from 1, the data variables separated by commas; numpy
is in Debian's python3-numpy).  Prints Wilks lambda = det(W) / det(T) (W
the within-sample and T the total matrix of sums of squares and products),
the one-way F-value of every variable with the sum of their natural
logarithms, and E = the sum of the squared deviations from the sample means
(the trace of W).  With `standardize` every variable is first divided by its
standard deviation (divisor the number of cases).  The expected values of
the routine tests on the iris measurements (tests/data/iris.dat, written
from R's built-in iris data set) were taken from this script.
"""
import sys

import numpy as np


def statistics(groups, X):
    n, p = X.shape
    labels = np.unique(groups)
    k = len(labels)
    Xc = X - X.mean(axis=0)
    T = Xc.T @ Xc
    W = np.zeros((p, p))
    for g in labels:
        D = Xc[groups == g] - Xc[groups == g].mean(axis=0)
        W += D.T @ D
    lam = np.linalg.det(W) / np.linalg.det(T)
    between = np.diag(T) - np.diag(W)
    F = (between / (k - 1)) / (np.diag(W) / (n - k))
    sum_log_f = np.where(F > 0, np.log(np.where(F > 0, F, 1.0)), -50.0).sum()
    return lam, F, sum_log_f, np.trace(W)


def main():
    path, samp, cols = sys.argv[1], int(sys.argv[2]), [int(c) for c in sys.argv[3].split(",")]
    with open(path) as f:
        f.readline()
        values = f.read().split()
    ncase, nvar = int(values[0]), int(values[1])
    data = np.array([float(v) for v in values[2:2 + ncase * nvar]]).reshape(ncase, nvar)
    groups = np.floor(data[:, samp - 1] + 0.5).astype(int)
    X = data[:, [c - 1 for c in cols]]
    if len(sys.argv) > 4 and sys.argv[4] == "standardize":
        X = X / X.std(axis=0)
    lam, F, slf, E = statistics(groups, X)
    print(f"lambda {lam:.10g}")
    for j, f in zip(cols, F):
        print(f"F of variable {j} {f:.10g}")
    print(f"sum of log F {slf:.10g}")
    print(f"E {E:.10g}")


if __name__ == "__main__":
    main()
