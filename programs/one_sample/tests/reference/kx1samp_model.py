#!/usr/bin/env python3
"""An independent model of the one-sample test, for expected transcripts.

It follows the rules of the test in plain Python, every REAL operation
rounded to single precision through `struct` (a double result of +, -, x, /
or a square root, rounded once to single precision, is the correctly rounded
single-precision result), and prints the lines of the confidence-limit table
and of the result block with the field rules of the layouts (F fields round
the exact value half away from zero).

    kx1samp_model.py limits C|R NRAND SEED value...    the table of limits
    kx1samp_model.py test   C|R NRAND SEED SKIP value... the test's rows
    kx1samp_model.py search FIRST LAST                  seeds for an example

It shares no code with the program.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import Rand, f32, fmt_f  # noqa: E402


TOL_MIN = f32(1.0e-5)
TOL_REL = f32(1.0e-6)


def total(values):
    s = 0.0
    for v in values:
        s = f32(s + v)
    return s


class Counter:
    def __init__(self, sobs, start):
        self.sobs = sobs
        self.asobs = abs(sobs)
        tol = max(TOL_MIN, f32(TOL_REL * self.asobs))
        self.le_bound = f32(sobs + tol)
        self.ge_bound = f32(sobs - tol)
        self.abs_bound = f32(self.asobs - tol)
        self.nle = self.nge = self.nabs = start

    def add(self, sr):
        self.nle += sr < self.le_bound
        self.nge += sr > self.ge_bound
        self.nabs += abs(sr) > self.abs_bound


def pct(count, n):
    return f32(f32(count * 100.0) / float(n))


def enumerate_all(d, skip=None, rows=None):
    """All 2**N sign patterns; pattern b changes the sign of value j when bit j of b is set."""
    n = len(d)
    c = Counter(total(d), 0)
    for b in range(2 ** n):
        sr = 0.0
        for j in range(n):
            sr = f32(sr + (-d[j] if (b >> j) & 1 else d[j]))
        c.add(sr)
        if rows is not None and (b + 1) % skip == 0:
            rows.append((b + 1, c.nle, c.nge, c.nabs))
    return [pct(x, 2 ** n) for x in (c.nle, c.nge, c.nabs)]


def sample(d, nrand, seed, skip=None, rows=None):
    r = Rand(seed)
    d = list(d)
    c = Counter(total(d), 1)
    for irand in range(2, nrand + 1):
        sr = 0.0
        for i in range(len(d)):
            if r.draw() < 0.5:
                d[i] = -d[i]
            sr = f32(sr + d[i])
        c.add(sr)
        if rows is not None and irand % skip == 0:
            rows.append((irand, c.nle, c.nge, c.nabs))
    return [pct(x, nrand) for x in (c.nle, c.nge, c.nabs)]


def grid(x):
    """The mean, its standard error, and the 36 trial shifts with their step."""
    n = len(x)
    xmean = f32(total(x) / float(n))
    ssq = 0.0
    for v in x:
        dev = f32(v - xmean)
        ssq = f32(ssq + f32(dev * dev))
    se = f32(f32(math.sqrt(f32(ssq / f32(float(n) - 1.0)))) / f32(math.sqrt(float(n))))
    dlow = f32(xmean - f32(se * 3.5))
    dstep = f32(se * f32(0.2))
    return xmean, se, [f32(dlow + f32(dstep * float(k - 1))) for k in range(1, 37)], dstep


def limits(method, nrand, seed, x):
    xmean, se, deltas, dstep = grid(x)
    q = []
    lines = []
    xl95 = xu95 = xl99 = xu99 = None
    for k, delta in enumerate(deltas, start=1):
        x1 = [f32(v - delta) for v in x]
        if method == "C":
            p = enumerate_all(x1)
        else:
            p = sample(x1, nrand, seed)
        q.append((p[0], p[1]))
        lines.append(fmt_f(delta, 12, 3) + fmt_f(p[0], 7, 2) + fmt_f(p[1], 7, 2))
        dprev = f32(delta - dstep)
        if k == 1:
            xl95 = xl99 = dprev
            xu95 = xu99 = f32(xmean + f32(se * 3.5))
            continue
        dw = f32(delta - dprev)
        (p1a, p2a), (p1b, p2b) = q[-2], q[-1]
        for level, which in ((2.5, 95), (0.5, 99)):
            lo = up = None
            if p2b >= level and p2a < level:
                lo = f32(dprev + f32(f32(dw * f32(level - p2a)) / f32(p2b - p2a)))
            elif p1b < level and p1a >= level:
                up = f32(dprev + f32(f32(dw * f32(p1a - level)) / f32(p1a - p1b)))
            if which == 95:
                xl95 = lo if lo is not None else xl95
                xu95 = up if up is not None else xu95
            else:
                xl99 = lo if lo is not None else xl99
                xu99 = up if up is not None else xu99
    return lines, (xl95, xu95, xl99, xu99), q


def main(argv):
    if argv[0] == "limits":
        method, nrand, seed = argv[1], int(argv[2]), int(argv[3])
        x = [f32(float(v)) for v in argv[4:]]
        lines, lim, _ = limits(method, nrand, seed, x)
        print("\n".join(lines))
        print(" 95%:" + fmt_f(lim[0], 12, 5) + " to" + fmt_f(lim[1], 12, 5)
              + "        99%:" + fmt_f(lim[2], 12, 5) + " to" + fmt_f(lim[3], 12, 5))
    elif argv[0] == "test":
        method, nrand, seed, skip = argv[1], int(argv[2]), int(argv[3]), int(argv[4])
        x = [f32(float(v)) for v in argv[5:]]
        rows = []
        p = enumerate_all(x, skip, rows) if method == "C" else sample(x, nrand, seed, skip, rows)
        for r in rows:
            print("".join(str(v).rjust(10) for v in r))
        print(" Data sum =" + fmt_f(total(x), 10, 4))
        for v in p:
            print(fmt_f(v, 7, 3))
    elif argv[0] == "search":
        search(int(argv[1]), int(argv[2]))


def search(first=1, last=30000):
    """Data and seeds whose limits table holds the interpolation example:
    Delta 10.2 one step of 0.4 after a row with P2 = 1.80, and P2 = 3.40 there
    (NRAND = 500).  The data: mean 14.4, deviations with squares adding to 360
    (a standard error of 2, hence steps of 0.4)."""
    devs = [-9, -8, -4, -3, -1, 0, 2, 6, 7, 10]
    x = [f32(14.4 + d) for d in devs]
    deltas = grid(x)[2]
    k = [fmt_f(v, 12, 3) for v in deltas].index("      10.200")
    rows = [[f32(v - deltas[k - 1]) for v in x], [f32(v - deltas[k]) for v in x]]
    want = (f32(1.8), f32(3.4))
    for seed in range(first, last + 1):
        if all(sample(rows[i], 500, seed)[1] == want[i] for i in (0, 1)):
            print("seed", seed, "row", k + 1, flush=True)


if __name__ == "__main__":
    main(sys.argv[1:])
