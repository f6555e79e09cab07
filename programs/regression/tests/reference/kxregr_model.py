#!/usr/bin/env python3
"""An independent model of the regression test, for expected transcripts.

It follows the rules of the test in plain Python: centring, the nested fits
on the kept inverses of the leading blocks of X'X (the packed Gauss-Jordan
inversion without pivot search), the Y or residual shuffles, the counts with
their absolute tolerances and the percentages.  Every REAL operation is
rounded to single precision through `struct` (a double result of +, -, x, /
or a square root, rounded once to single precision, is the correctly rounded
single-precision result), a zero result is +0, and the lines of the result
block are printed with the field rules of the layouts.

    kxregr_model.py DATAFILE X1,X2,... Y NRAND SKIP Y|R ISEED

prints the block from the observed table to the last percentage (PAUSE
marks the pause after the observed table).  Python compares a NaN unlike
the suite does, so only data whose statistics are all finite are modelled.
It shares no code with the program.

The case ties_counted was worked out with it and checked by hand: with
X = 1, 2, 3 and the arrangement (a, b, c) of Y = 2, 1, 4 the regression sum
of squares is (c - a)**2 / 2 of a total of 14/3, so F = SSR / (14/3 - SSR)
is 0.75 (c - a = +-2, as observed), 0.12 (+-1) or 27 (+-3); 8 of the 11
randomized rows tie with or exceed the observed F, so every percentage is
100 x 9 / 12 = 75.00.  A tie differs from the observed value only by
rounding, which the tolerance absorbs.  The result blocks of the other cases
agree with this model as well.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import Rand, add, centred, div, f32, fmt_e, fmt_f, gt, mul, shuffle, sub, syminv, z  # noqa: E402


class NestedFits:
    """The inverses of the leading blocks of X'X are formed by `first`."""

    def first(self, X, N, NX):
        XDX = {}
        for i in range(1, NX + 1):
            for j in range(1, i + 1):
                s = 0.0
                for k in range(N):
                    s = add(s, mul(X[k][i - 1], X[k][j - 1]))
                XDX[(i, j)] = XDX[(j, i)] = s
        self.XINV = {}
        for m in range(1, NX + 1):
            block = {(i, j): XDX[(i, j)] for i in range(1, m + 1) for j in range(1, m + 1)}
            self.XINV[m] = syminv(block, m)
            if self.XINV[m] is None:
                raise RuntimeError("Singular matrix!")

    def fit(self, X, Y, N, NX, ifirst):
        if ifirst:
            self.first(X, N, NX)
        TSS = 0.0
        for k in range(N):
            TSS = add(TSS, mul(Y[k], Y[k]))
        XDY = [0.0] * (NX + 1)
        for j in range(1, NX + 1):
            s = 0.0
            for k in range(N):
                s = add(s, mul(X[k][j - 1], Y[k]))
            XDY[j] = s
        B = {}
        for m in range(1, NX + 1):
            for i in range(1, m + 1):
                s = 0.0
                for j in range(1, m + 1):
                    s = add(s, mul(self.XINV[m][(i, j)], XDY[j]))
                B[(i, m)] = s
        BETA = [B[(i, NX)] for i in range(1, NX + 1)]
        S = [0.0] * (NX + 1)
        RES = None
        for m in range(1, NX + 1):
            s = 0.0
            r = []
            for k in range(N):
                e = Y[k]
                for j in range(1, m + 1):
                    e = sub(e, mul(B[(j, m)], X[k][j - 1]))
                s = add(s, mul(e, e))
                r.append(e)
            S[m] = s
            if m == NX and ifirst == 1:
                RES = r
        SS = [sub(TSS, S[1])] + [sub(S[m - 1], S[m]) for m in range(2, NX + 1)]
        ESS = S[NX]
        MSE = div(ESS, float(N - NX - 1))
        T = []
        for i in range(1, NX + 1):
            v = mul(MSE, self.XINV[NX][(i, i)])
            if v < 0:
                raise RuntimeError("Singular matrix!")
            T.append(div(BETA[i - 1], z(f32(math.sqrt(v)))))
        return BETA, T, SS, TSS, ESS, RES


def I(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def E(x, w, d):
    if x != x:
        return "-nan".rjust(w)
    if math.isinf(x):
        return ("-inf" if x < 0 else "inf").rjust(w)
    return fmt_e(x, w, d)


def F(x, w, d):
    if x != x:
        return "-nan".rjust(w)
    return fmt_f(x, w, d)


def test(Xr, Yr, NX, NRAND, ISKIP, IOPT, seed):
    """The lines of the observed table, the listing and the percentages."""
    N = len(Yr)
    X1 = [[0.0] * NX for _ in range(N)]
    XBAR = []
    for j in range(NX):
        mean, column = centred([Xr[i][j] for i in range(N)])
        XBAR.append(mean)
        for i in range(N):
            X1[i][j] = column[i]
    YBAR, Y1 = centred(Yr)
    fits = NestedFits()
    BETA, T0, SS, TSS, ESS, RES = fits.fit(X1, Y1, N, NX, 1)
    DFE = float(N - NX - 1)
    MSE = div(ESS, DFE)
    B0 = YBAR
    F0 = []
    for j in range(NX):
        F0.append(div(SS[j], MSE))
        B0 = sub(B0, mul(BETA[j], XBAR[j]))
    lines = ["", " REGRESSION FOR OBSERVED DATA", "", " Total SS =" + E(TSS, 12, 4), "",
             "  Variable      Coef         t    Extra SS         F", " " + "=" * 51,
             "         0" + E(B0, 10, 3)]
    for j in range(NX):
        lines.append(I(j + 1, 10) + E(BETA[j], 10, 3) + F(T0[j], 10, 2) + E(SS[j], 12, 4) + F(F0[j], 10, 2))
    lines.append(" " + "=" * 51)
    FMSR0 = div(div(sub(TSS, ESS), float(NX)), MSE)
    lines += ["", " Error SS =" + E(ESS, 12, 4) + ", F =" + F(FMSR0, 8, 2), ""]
    lines += ["PAUSE", "  Rand     t(1) to t(" + I(NX, 2) + "), Extra SS F 1 to " + I(NX, 2) +
              ", and F = (MSR/MSE)", " " + "=" * 75]
    PT = [1.0] * NX
    PF = [1.0] * NX
    PMSR = 1.0
    gen = Rand(seed)
    for irand in range(2, NRAND + 1):
        if IOPT == 1:
            shuffle(gen, Y1)
        else:
            shuffle(gen, RES)
            Y1 = list(RES)
        BETA, T, SS, TSS, ESS, _ = fits.fit(X1, Y1, N, NX, 0)
        MSE = div(ESS, DFE)
        Fv = [div(SS[j], MSE) for j in range(NX)]
        FMSR = div(div(sub(TSS, ESS), float(NX)), MSE)
        if irand % ISKIP == 0:
            vals = T + Fv + [FMSR]
            lines.append(I(irand, 6) + "".join(F(v, 7, 2) for v in vals[:10]))
            for at in range(10, len(vals), 10):
                lines.append("      " + "".join(F(v, 7, 2) for v in vals[at:at + 10]))
        if gt(FMSR, add(FMSR0, -f32(1.0e-5))):
            PMSR = add(PMSR, 1.0)
        for j in range(NX):
            if gt(abs(T[j]), add(abs(T0[j]), -f32(1.0e-4))):
                PT[j] = add(PT[j], 1.0)
            if gt(Fv[j], add(F0[j], -f32(1.0e-4))):
                PF[j] = add(PF[j], 1.0)

    def percent(c, observed):
        """A statistic that is not a number was compared with nothing: its
        level is not a number either."""
        if observed != observed:
            return float("nan")
        return div(mul(c, 100.0), float(NRAND))

    lines += [" " + "=" * 75, "", " Results of randomization testing where P1 is the significance",
              " of the absolute t-value for the regression coefficient and P2",
              " significance of the F-value for the extra SS associated with a",
              " variable when it is added to the equation after the lower",
              " numbered variables.", "       " + "".join(I(j + 1, 7) for j in range(NX)),
              " " + "=" * 76, " P1 (%)" + "".join(F(percent(p, t), 7, 2) for p, t in zip(PT, T0)),
              " P2 (%)" + "".join(F(percent(p, f), 7, 2) for p, f in zip(PF, F0)), " " + "=" * 76, "", "",
              " % Point for Error SS =" + F(percent(PMSR, FMSR0), 7, 2), ""]
    return lines


def read_data(path):
    """The cases of a data file (title line, counts, values)."""
    toks = open(path).read().split("\n", 1)[1].split()
    nc, nv = int(toks[0]), int(toks[1])
    v = [f32(float(t)) for t in toks[2:2 + nc * nv]]
    return [v[i * nv:(i + 1) * nv] for i in range(nc)]


def run(path, xs, y, NRAND, ISKIP, IOPT, seed):
    rows = read_data(path)
    X = [[r[j - 1] for j in xs] for r in rows]
    Y = [r[y - 1] for r in rows]
    return test(X, Y, len(xs), NRAND, ISKIP, IOPT, seed)


if __name__ == "__main__":
    path, xs, y, nrand, skip, method, seed = sys.argv[1:8]
    for line in run(path, [int(v) for v in xs.split(",")], int(y), int(nrand), int(skip),
                    1 if method in "Yy" else 2, int(seed)):
        print(line)
