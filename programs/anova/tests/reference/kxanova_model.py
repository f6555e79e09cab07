#!/usr/bin/env python3
"""An independent model of the analysis-of-variance randomization test, for
working out the numbers of expected transcripts.

It follows the rules of the test in plain Python: every REAL operation is
rounded to single precision through `struct` (the double result of one +, -,
x or / on two floats, rounded once, is the correctly rounded single-precision
result; a zero result is +0), the Levene sums of squares are kept in double
where the test keeps them so, and the lines of the table, of the listing and
of the significance levels are written with the field rules of the layouts.
It shares no code with the program.

    kxanova_model.py DATAFILE NF IV... X_VARIABLE NRAND SKIP SEED X|R

prints the result lines from the table to the last significance line (the
transformation is none; IV are the factor variables).
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import Rand, fmt_e, fmt_f, gt, key, lt, shuffle  # noqa: E402

NAN = struct.unpack("<f", struct.pack("<I", 0xFFC00000))[0]


def f32(x):
    """One REAL result: rounded to single precision, a zero is +0."""
    if isinstance(x, float) and math.isnan(x):
        return NAN
    if math.isinf(x):
        return x
    r = struct.unpack("<f", struct.pack("<f", x))[0]
    return r + 0.0


def add(a, b):
    return f32(a + b)


def sub(a, b):
    return f32(a - b)


def mul(a, b):
    return f32(a * b)


def div(a, b):
    if b == 0:
        if a == 0 or math.isnan(a):
            return NAN
        neg = (a < 0) != (math.copysign(1.0, b) < 0)
        return -math.inf if neg else math.inf
    if math.isnan(a) or math.isnan(b):
        return NAN
    if math.isinf(a) and math.isinf(b):
        return NAN
    return f32(a / b)


def shell_sort(a):
    n = len(a)
    m = n
    while True:
        m //= 2
        if m == 0:
            return
        for j in range(1, n - m + 1):
            i = j
            while i >= 1:
                l = i + m
                if key(a[i - 1]) <= key(a[l - 1]):
                    break
                a[i - 1], a[l - 1] = a[l - 1], a[i - 1]
                i -= m


def dround(d):
    """A double rounded to single precision."""
    return f32(d)


def levene(x, groups, nc):
    """The Levene statistic of x for the groups 1..nc (None: a group is empty)."""
    n = len(x)
    members = [[] for _ in range(nc + 1)]
    for i in range(n):
        members[groups[i]].append(x[i])
    dev = {}
    for j in range(1, nc + 1):
        vals = members[j]
        if not vals:
            return None
        if len(vals) == 1:
            dev[j] = [0.0]
            continue
        z = list(vals)
        shell_sort(z)
        k = len(z) // 2
        med = mul(add(z[k - 1], z[k]), 0.5) if len(z) % 2 == 0 else z[k]
        dev[j] = [abs(sub(v, med)) for v in vals]
    pos = [0] * (nc + 1)
    xd = []
    for i in range(n):
        g = groups[i]
        xd.append(dev[g][pos[g]])
        pos[g] += 1
    b = [0.0] * (nc + 1)
    c = [0.0] * (nc + 1)
    cnt = [0] * (nc + 1)
    for i in range(n):
        g = groups[i]
        b[g] = add(b[g], xd[i])
        c[g] = c[g] + mul(xd[i], xd[i])  # double sum of single squares
        cnt[g] += 1
    sumd, tssd, wss = 0.0, 0.0, 0.0
    for j in range(1, nc + 1):
        sumd = add(sumd, b[j])
        b[j] = div(b[j], float(cnt[j]))
        tssd = tssd + c[j]
        c[j] = c[j] - mul(mul(b[j], b[j]), float(cnt[j]))
        wss = dround(wss + c[j])
    tssd = tssd - div(mul(sumd, sumd), float(n))
    wms = div(wss, float(n - nc))
    if nc > 1:
        bms = dround((tssd - wss) / (nc - 1))
    else:  # a double quotient by 0
        bms = NAN if tssd - wss == 0 else math.copysign(math.inf, tssd - wss)
    return div(bms, wms)


class Design:
    """What the first analysis works out: levels, replication, rows."""

    def __init__(self, lv, nf):
        n = len(lv)
        for cell in lv:
            for j in range(nf):
                if not 1 <= cell[j] <= 20:
                    raise ValueError("level outside 1 to 20")
        self.nl = [max(c[j] for c in lv) for j in range(nf)]
        nl = self.nl
        if nf == 1:
            if nl[0] == n:
                raise ValueError("no replicates")
            self.count = [sum(1 for c in lv if c[0] == l) for l in range(1, nl[0] + 1)]
            self.nrep = max([1] + self.count)
            self.nt = 2
            self.idf = [nl[0] - 1, n - nl[0]]
        else:
            cells = {}
            for c in lv:
                cells[tuple(c[:nf])] = cells.get(tuple(c[:nf]), 0) + 1
            first = cells.get(tuple([1] * nf), 0)
            ranges = [range(1, m + 1) for m in nl]
            import itertools

            for cell in itertools.product(*ranges):
                if cells.get(cell, 0) != first:
                    raise ValueError("unequal replicates")
            self.nrep = first
            if nf == 2:
                a, b = nl[0] - 1, nl[1] - 1
                self.idf = [a, b, a * b, nl[0] * nl[1] * (first - 1)]
                self.nt = 3 if first == 1 else 4
            else:
                a, b, c = nl[0] - 1, nl[1] - 1, nl[2] - 1
                self.idf = [a, b, a * b, c, a * c, b * c, a * b * c, nl[0] * nl[1] * nl[2] * (first - 1)]
                self.nt = 7 if first == 1 else 8
        self.nf = nf


def table_sums(d, lv, x):
    """SS and MS by row (1-based lists of 9) and the Levene statistic."""
    n, nf, nl = len(x), d.nf, d.nl
    sx, sxx = 0.0, 0.0
    for v in x:
        sx = add(sx, v)
        sxx = add(sxx, mul(v, v))
    cf = div(mul(sx, sx), float(n))
    sstot = sub(sxx, cf)
    ss = [0.0] * 9
    ms = [0.0] * 9
    idf = [0] + d.idf

    lev, flev = 0, 0.0
    if d.nrep > 2:
        if nf == 1:
            groups = [c[0] for c in lv]
            nc = nl[0]
        elif nf == 2:
            groups = [(c[0] - 1) * nl[1] + c[1] for c in lv]
            nc = nl[0] * nl[1]
        else:
            groups = [(c[0] - 1) * nl[1] * nl[2] + (c[1] - 1) * nl[2] + c[2] for c in lv]
            nc = nl[0] * nl[1] * nl[2]
        if nc <= 100:
            flev = levene(x, groups, nc)
            if flev is None:
                raise ValueError("missing level")
            lev = 1

    def sumsq(totals):
        t = 0.0
        for v in totals:
            t = add(t, mul(v, v))
        return t

    def margins(j):
        tot = [0.0] * (nl[j] + 1)
        for c, v in zip(lv, x):
            tot[c[j]] = add(tot[c[j]], v)
        return tot[1:]

    if nf == 1:
        tot = margins(0)
        t = 0.0
        for l in range(nl[0]):
            t = add(t, div(mul(tot[l], tot[l]), float(d.count[l])))
        ss[1] = sub(t, cf)
        ss[2] = sub(sstot, ss[1])
        ms[1] = div(ss[1], float(idf[1]))
        ms[2] = div(ss[2], float(idf[2]))
        return ss, ms, flev, lev

    for j in range(nf):
        ss[j + 1] = sub(div(sumsq(margins(j)), float(n // nl[j])), cf)

    def table(ja, jb):
        tot = {}
        for c, v in zip(lv, x):
            k = (c[ja], c[jb])
            tot[k] = add(tot.get(k, 0.0), v)
        return [tot.get((i, j), 0.0) for i in range(1, nl[ja] + 1) for j in range(1, nl[jb] + 1)]

    if nf == 2:
        ss[3] = sub(sub(sub(div(sumsq(table(0, 1)), float(d.nrep)), cf), ss[1]), ss[2])
        ss[4] = sub(sub(sub(sstot, ss[1]), ss[2]), ss[3])
        ms[4] = div(ss[4], float(idf[4])) if d.nt == 4 else 0.0
        for i in range(1, 4):
            ms[i] = div(ss[i], float(idf[i]))
        return ss, ms, flev, lev

    ss[4] = ss[3]
    nrep = d.nrep
    ss[3] = sub(sub(sub(div(sumsq(table(0, 1)), float(nrep * nl[2])), ss[1]), ss[2]), cf)
    ss[5] = sub(sub(sub(div(sumsq(table(0, 2)), float(nrep * nl[1])), ss[1]), ss[4]), cf)
    ss[6] = sub(sub(sub(div(sumsq(table(1, 2)), float(nrep * nl[0])), ss[2]), ss[4]), cf)
    if nrep == 1:
        t = sstot
        for i in range(1, 7):
            t = sub(t, ss[i])
        ss[7] = t
        ss[8] = 0.0
    else:
        tot = {}
        for c, v in zip(lv, x):
            k = tuple(c[:3])
            tot[k] = add(tot.get(k, 0.0), v)
        cells = [
            tot.get((i, j, k), 0.0)
            for i in range(1, nl[0] + 1)
            for j in range(1, nl[1] + 1)
            for k in range(1, nl[2] + 1)
        ]
        t = div(sumsq(cells), float(nrep))
        for i in range(1, 7):
            t = sub(t, ss[i])
        ss[7] = sub(t, cf)
        t = sstot
        for i in range(1, 8):
            t = sub(t, ss[i])
        ss[8] = t
        ms[8] = div(ss[8], float(idf[8]))
    for i in range(1, 8):
        ms[i] = div(ss[i], float(idf[i]))
    return ss, ms, flev, lev


def residuals(lv, x, nf, nt):
    n = len(x)
    t = 0.0
    for v in x:
        t = add(t, v)
    xm = div(t, float(n))

    def means(keyf):
        tot, cnt = {}, {}
        for c, v in zip(lv, x):
            k = keyf(c)
            tot[k] = add(tot.get(k, 0.0), v)
            cnt[k] = cnt.get(k, 0) + 1
        return {k: (div(tot[k], float(cnt[k])) if cnt[k] > 1 else tot[k]) for k in tot}

    w1 = [means(lambda c, j=j: c[j]) for j in range(nf)]
    res = []
    if nf >= 2:
        w12 = means(lambda c: (c[0], c[1]))
    if nf == 3:
        w13 = means(lambda c: (c[0], c[2]))
        w23 = means(lambda c: (c[1], c[2]))
        w123 = means(lambda c: (c[0], c[1], c[2]))
    for c, v in zip(lv, x):
        if nf == 1:
            r = sub(v, w1[0][c[0]])
        elif nf == 2 and nt == 3:
            r = add(xm, sub(sub(v, w1[0][c[0]]), w1[1][c[1]]))
        elif nf == 2:
            r = sub(v, w12[(c[0], c[1])])
        elif nt == 7:
            r = sub(v, w12[(c[0], c[1])])
            r = sub(r, w13[(c[0], c[2])])
            r = sub(r, w23[(c[1], c[2])])
            r = add(r, w1[0][c[0]])
            r = add(r, w1[1][c[1]])
            r = add(r, w1[2][c[2]])
            r = sub(r, xm)
        else:
            r = sub(v, w123[(c[0], c[1], c[2])])
        res.append(r)
    return res


def field_f(v, w, d):
    if math.isnan(v):
        return "-nan".rjust(w)
    return fmt_f(v, w, d)


def field_e(v, w, d):
    if math.isnan(v):
        return "-nan".rjust(w)
    if math.isinf(v):
        return ("-inf" if v < 0 else "inf").rjust(w)
    return fmt_e(v, w, d)


NAMES = ["     A", "     B", "    AB", "     C", "    AC", "    BC", "   ABC", " Error"]


def run(lv, x, nf, nrand, iskip, seed, iopt):
    """The result lines, from the table heading's rows to the last level."""
    n = len(x)
    fac = f32(0.9999)
    s = 0.0
    for v in x:
        s = add(s, v)
    mean = div(s, float(n))
    x = [sub(v, mean) for v in x]
    d = Design(lv, nf)
    ss, ms, flev, lev = table_sums(d, lv, x)
    nt = d.nt
    idf = [0] + d.idf
    stats0 = [0.0] * 9
    for i in range(1, nt):
        stats0[i] = div(ms[i], ms[nt])
    names = list(NAMES)
    names[nt - 1] = " Error"
    out = []
    for i in range(1, nt):
        out.append(
            " " + names[i - 1] + str(idf[i]).rjust(8) + field_e(ss[i], 12, 4) + field_e(ms[i], 12, 4)
            + field_f(stats0[i], 12, 2)
        )
    out.append(" " + names[nt - 1] + str(idf[nt]).rjust(8) + field_e(ss[nt], 12, 4) + field_e(ms[nt], 12, 4))
    if lev == 0:
        out.append(" Levene test not possible!")
    else:
        out.append(" Levene test statistic for deviations from medians =" + field_f(flev, 8, 2))
    count = [1.0] * 9
    if iopt == 2:
        x = residuals(lv, x, nf, nt)
    ssx = 0.0
    for v in x:
        ssx = add(ssx, mul(v, v))
    tiny = mul(f32(1.0e-10), min(1.0, div(ssx, float(n)), key=key))
    gen = Rand(seed)
    stats = [0.0] * 9
    for irand in range(2, nrand + 1):
        shuffle(gen, x)
        rss, rms, rflev, _ = table_sums(d, lv, x)
        for i in range(1, nt):
            if lt(rms[nt], tiny) or key(rms[nt]) == key(0.0):
                stats[i] = f32(999.99)
                count[i] = add(count[i], 1.0)
            else:
                stats[i] = div(rms[i], rms[nt])
                if gt(stats[i], mul(fac, stats0[i])):
                    count[i] = add(count[i], 1.0)
        if gt(rflev, mul(flev, fac)):
            count[nt] = add(count[nt], 1.0)
        if irand % iskip == 0:
            out.append(str(irand).rjust(7) + "".join(field_f(stats[i], 7, 2) for i in range(1, 8)) + field_f(rflev, 7, 2))
    # A statistic that is not a number was compared with nothing: its level
    # is not a number either.
    observed = stats0[:nt] + [flev]
    p1 = [NAN if math.isnan(observed[i]) else div(mul(count[i], 100.0), float(nrand)) for i in range(nt + 1)]
    for i in range(1, nt):
        out.append(names[i - 1] + field_f(p1[i], 7, 2) + "%")
    if lev == 1:
        out.append(" Significance level for Levene test =" + field_f(p1[nt], 7, 2) + "%")
    return out


def read_data(path):
    with open(path) as f:
        f.readline()
        words = f.read().replace(",", " ").split()
    ncase, nvar = int(words[0]), int(words[1])
    vals = [f32(float(w)) for w in words[2 : 2 + ncase * nvar]]
    return [vals[i * nvar : (i + 1) * nvar] for i in range(ncase)]


def main(argv):
    path, nf = argv[0], int(argv[1])
    iv = [int(a) for a in argv[2 : 2 + nf]]
    ix = int(argv[2 + nf])
    nrand, iskip, seed = int(argv[3 + nf]), int(argv[4 + nf]), int(argv[5 + nf])
    iopt = 2 if argv[6 + nf] in ("R", "r") else 1
    rows = read_data(path)
    lv = [[int(f32(r[j - 1] + 0.5)) for j in iv] for r in rows]
    x = [r[ix - 1] for r in rows]
    for line in run(lv, x, nf, nrand, iskip, seed, iopt):
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
