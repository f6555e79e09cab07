#!/usr/bin/env python3
"""An independent computation of KX2Samp's numbers, for writing the expected
transcripts of the test cases by hand.

Written in Python from the description of the test, not from the C++ code:
single precision is emulated by rounding every result of +, -, x and / to
the nearest float (exact for one operation on two floats), the generator is
the Wichmann-Hill recurrence with its three float reciprocals, and numbers
are written with the field rules of the layouts (exact decimal value,
half-way rounded away from zero).

Usage: kx2samp_ref.py NRAND ISKIP ISEED [--limits] < cases
where each line of the input holds a value and its sample number.
Prints the lines of the test (mean difference, listed rows, percentages)
and with --limits the Delta rows and the four limits.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import Rand as Generator, f32, fmt_e, fmt_f, shuffle  # noqa: E402


def mean_difference(values, groups, n1, n2):
    s1 = s2 = 0.0
    for v, g in zip(values, groups):
        if g <= 1:
            s1 = f32(s1 + v)
        else:
            s2 = f32(s2 + v)
    return f32(f32(s1 / n1) - f32(s2 / n2))


def two_sample(x, groups, nrand, seed):
    """Observed difference, every randomized difference, three percentages."""
    gen = Generator(seed)
    n = len(x)
    total = 0.0
    for v in x:
        total = f32(total + v)
    gmean = f32(total / n)
    centred = [f32(v - gmean) for v in x]
    n1 = sum(1 for g in groups if g <= 1)
    n2 = n - n1
    d0 = mean_difference(centred, groups, n1, n2)
    tol = abs(f32(d0 * f32(1.0e-6)))
    if tol < f32(1.0e-6):
        tol = f32(1.0e-6)
    p = [1.0, 1.0, 1.0]
    rows = []
    for irand in range(2, nrand + 1):
        shuffle(gen, centred)
        dr = mean_difference(centred, groups, n1, n2)
        rows.append((irand, dr))
        if dr <= f32(d0 + tol):
            p[0] += 1.0
        if dr >= f32(d0 - tol):
            p[1] += 1.0
        if abs(dr) >= f32(abs(d0) - tol):
            p[2] += 1.0
    pct = [f32(f32(c * 100.0) / nrand) for c in p]
    return d0, rows, pct


class ErrorStop(Exception):
    """The end of the run with the error stop; its text is the report's first line."""


def limits(x, groups, nrand, seed):
    sx = [0.0, 0.0]
    sq = [0.0, 0.0]
    num = [0, 0]
    for v, g in zip(x, groups):
        k = 0 if g == 1 else 1
        sx[k] = f32(sx[k] + v)
        sq[k] = f32(sq[k] + f32(v * v))
        num[k] += 1
    diff = f32(f32(sx[0] / num[0]) - f32(sx[1] / num[1]))
    var = [0.0, 0.0]
    for k in range(2):
        if num[k] > 1:
            var[k] = f32(f32(sq[k] - f32(f32(sx[k] * sx[k]) / num[k])) / f32(num[k] - 1.0))
        # A finite variance that rounding left below zero is 0; -inf (sums
        # beyond the largest REAL) or a not-a-number is no variance: the
        # error stop, in words that name the sample.
        if math.isfinite(var[k]) and var[k] < 0.0:
            var[k] = 0.0
        if var[k] != var[k] or var[k] < 0.0:
            raise ErrorStop("*ERR* MA-01 Variance of sample %d not finite: values too large for single precision "
                            "[square root of %s]" % (k + 1, "-nan" if var[k] != var[k] else "-inf"))
    se = f32(f32(f32(var[0] / num[0]) + f32(var[1] / num[1])) ** 0.5)
    dlow = f32(diff - f32(se * f32(3.5)))
    dstep = f32(se * f32(0.2))
    rows = []
    q = []
    for k in range(1, 37):
        delta = f32(dlow + f32(dstep * (k - 1)))
        shifted = [f32(v - delta) if g == 1 else v for v, g in zip(x, groups)]
        _, _, pct = two_sample(shifted, groups, nrand, seed)
        q.append((pct[0], pct[1]))
        rows.append((delta, pct[0], pct[1]))
        dprev = f32(delta - dstep)
        if k == 1:
            xl95 = xl99 = dprev
            xu95 = xu99 = f32(diff + f32(se * f32(3.5)))
            continue
        dw = f32(delta - dprev)
        (a1, a2), (b1, b2) = q[-2], q[-1]
        if b2 >= 2.5 and a2 < 2.5:
            xl95 = f32(dprev + f32(f32(dw * f32(2.5 - a2)) / f32(b2 - a2)))
        elif b1 < 2.5 and a1 >= 2.5:
            xu95 = f32(dprev + f32(f32(dw * f32(a1 - 2.5)) / f32(a1 - b1)))
        elif b2 >= 0.5 and a2 < 0.5:
            xl99 = f32(dprev + f32(f32(dw * f32(0.5 - a2)) / f32(b2 - a2)))
        elif b1 < 0.5 and a1 >= 0.5:
            xu99 = f32(dprev + f32(f32(dw * f32(a1 - 0.5)) / f32(a1 - b1)))
    return diff, se, rows, (xl95, xu95, xl99, xu99)


def F(w, d, v):
    return fmt_f(v, w, d)


def E(w, d, v):
    return fmt_e(v, w, d)


def main():
    nrand, iskip, iseed = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    x, groups = [], []
    for line in sys.stdin:
        if line.strip():
            v, g = line.split()
            x.append(f32(float(v)))
            groups.append(int(float(g)))
    d0, rows, pct = two_sample(x, groups, nrand, iseed)
    print("mean difference", F(10, 4, d0))
    for irand, dr in rows:
        if irand % iskip == 0:
            print("%10d" % irand + F(10, 4, dr))
    print("percentages", [F(6, 2, p) for p in pct])
    if "--limits" in sys.argv:
        try:
            diff, se, crows, lim = limits(x, groups, nrand, iseed)
        except ErrorStop as stop:
            print(stop)
            return
        print("DIFF", repr(diff), "SE", repr(se))
        for delta, q1, q2 in crows:
            print(E(10, 3, delta) + F(10, 2, q1) + F(10, 2, q2))
        print(" 95%:" + F(12, 5, lim[0]) + " to" + F(12, 5, lim[1]) + "    99%:" + F(12, 5, lim[2]) + " to" + F(12, 5, lim[3]))


if __name__ == "__main__":
    main()
