#!/usr/bin/env python3
"""Prints the expected values of the MR1.BitsOfTheIndependentModel test of
mr1_test.cpp, worked out with the nested fits of the independent model
kxregr_model.py: the coefficients, t-values, sequential sums of squares,
total and error sums of squares and residuals, bit for bit.

The regressors and responses are not centred and run from 0 to 100, so the
order of every sum and subtraction and the form of the t-value change the
last bits.

    mr1_cases.py > table.inc   (pasted into mr1_test.cpp)
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../../../../tools/reference"))
import kxregr_model as model  # noqa: E402
from kxcpp import braced, hexf, lcg_values  # noqa: E402


def values(n, seed):
    return lcg_values(n, seed, 100)


def main():
    for N, NX, seed in ((12, 3, 1), (9, 5, 2), (30, 8, 3)):
        v = values(N * (NX + 1), seed)
        X = [v[k * (NX + 1):k * (NX + 1) + NX] for k in range(N)]
        Y = [v[k * (NX + 1) + NX] for k in range(N)]
        BETA, T, SS, TSS, ESS, RES = model.NestedFits().fit(X, Y, N, NX, 1)
        print("    Mr1Case{%d, %d," % (N, NX))
        print(braced([hexf(x) for row in X for x in row], 13) + ",")
        print(braced([hexf(y) for y in Y], 13) + ",")
        print(braced([hexf(b) for b in BETA], 13) + ",")
        print(braced([hexf(t) for t in T], 13) + ",")
        print(braced([hexf(s) for s in SS], 13) + ",")
        print("             %s, %s," % (hexf(TSS), hexf(ESS)))
        print(braced([hexf(r) for r in RES], 13) + "},")


if __name__ == "__main__":
    main()
