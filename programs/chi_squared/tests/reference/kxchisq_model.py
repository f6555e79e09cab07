#!/usr/bin/env python3
"""An independent model of KXChiSq, for working out expected transcripts and
expected chi-squared values.  It shares no code with the program.

Every REAL operation is rounded to single precision through `struct` (the
double result of one +, -, x or / on two floats, rounded once, is the
correctly rounded single-precision result).  The chi-squared values are
checked, every time they are formed, against a plain numpy computation of
the same within-group Pearson statistics in double precision.

    kxchisq_model.py transcript CASE_DIR...
        plays the case's answers against its files/ and writes the expected
        `console` and `KX.LOG` (CR LF line ends) into the case folder.
    kxchisq_model.py values DATAFILE JSAMP JX...
        prints the observed chi-squared values of the data file's table,
        rounded and as the bit patterns of the single-precision numbers.
"""
import math
import os
import struct
import sys
from collections import deque

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import MAX_NAME, NAME_TOO_LONG  # noqa: E402
from kxref import Rand, add, div, f32, fmt_e, fmt_f, mul, shuffle, sub  # noqa: E402


# ---------------------------------------------------------------------------
# Single precision


def trunc(x):
    return int(math.trunc(x))


def whole(v):
    """A value as a whole number: plus 0.5, truncated toward zero."""
    return trunc(add(v, 0.5))


TOL = f32(1.0e-4)
TINY = f32(1.0e-6)


# ---------------------------------------------------------------------------
# Fields


def fi(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def fg(v, w=12, d=4):
    """A G field for the values of a case display."""
    if v == 0:
        return fmt_f(v, w - 4, d) + "    "
    r = abs(v) + 0.5 * 10 ** (-d)
    rs = f32(r)
    if 0.1 <= r and rs < 10**d:
        k = 0
        while rs >= 1:
            rs /= 10
            k += 1
        return fmt_f(v, w - 4, d - k) + "    "
    return fmt_e(v, w, d)


def chunks(items, n):
    return [items[i : i + n] for i in range(0, len(items), n)] or [[]]


# ---------------------------------------------------------------------------
# The statistics


def chill(table, sizes, ndvar):
    """CHITOT, CHIM, CHIH of a table whose rows are grouped by `sizes`."""
    chim = [0.0] * ndvar
    chih = []
    row = 0
    for n in sizes:
        rows = table[row : row + n]
        r = [0.0] * n
        c = [0.0] * ndvar
        total = 0.0
        for i, counts in enumerate(rows):
            for j in range(ndvar):
                x = float(counts[j])
                r[i] = add(r[i], x)
                c[j] = add(c[j], x)
                total = add(total, x)
        h = 0.0
        for i, counts in enumerate(rows):
            for j in range(ndvar):
                e = div(mul(r[i], c[j]), total) if total > 0 else 0.0
                cell = 0.0
                if e > TINY:
                    d = sub(float(counts[j]), e)
                    cell = div(mul(d, d), e)
                chim[j] = add(chim[j], cell)
                h = add(h, cell)
        chih.append(h)
        row += n
    tot = 0.0
    for v in chim:
        tot = add(tot, v)
    check_double(table, sizes, ndvar, tot, chim, chih)
    return tot, chim, chih


def check_double(table, sizes, ndvar, tot, chim, chih):
    """The same statistics in double precision with numpy, as a check."""
    t = np.array([row[:ndvar] for row in table], dtype=float).reshape(len(table), ndvar)
    cm = np.zeros(ndvar)
    ch = []
    start = 0
    for n in sizes:
        o = t[start : start + n]
        total = o.sum()
        e = np.outer(o.sum(axis=1), o.sum(axis=0)) / total if total > 0 else np.zeros_like(o)
        with np.errstate(divide="ignore", invalid="ignore"):
            cells = np.where(e > 1e-6, (o - e) ** 2 / np.where(e > 1e-6, e, 1.0), 0.0)
        cm += cells.sum(axis=0)
        ch.append(cells.sum())
        start += n
    for a, b in [(tot, cm.sum())] + list(zip(chim, cm)) + list(zip(chih, ch)):
        assert abs(a - b) <= 1e-3 + 1e-4 * abs(b), (a, b)


# ---------------------------------------------------------------------------
# The run of the program on piped answers


class Stop(Exception):
    pass


BANNER = [
    " ############################################################",
    " #                        KXChiSq                           #",
    " #                                                          #",
    " # The KX program for testing for differences between groups#",
    " # in terms of counts.  The data consist of counts in C     #",
    " # categories for each of R samples.  The R samples are in  #",
    " # G (two or more) groups, and randomization is used to     #",
    " # test the hypothesis that the allocation of samples to    #",
    " # groups was at random.  The test statistic is the sum of  #",
    " # the usual Pearson chi-squared values calculated within   #",
    " # groups, and the significance level is the proportion of  #",
    " # statistics for randomized data (with samples randomly    #",
    " # allocated to groups) that are less than or equal to the  #",
    " # observed statistic, because low chi-squared sums         #",
    " # correspond to relative homogeneity within groups.        #",
    " #                                                          #",
    " # The input data are in the standard KX format with up to  #",
    " # 1,000 rows (cases) and up to 50 columns (variables).     #",
    " #                                                          #",
    " #                                                          #",
    " #               Version 2.2 (June, 2011)                   #",
    " ############################################################",
]

PAUSE = "Press <ENTER> to continue"


class Run:
    def __init__(self, answers, files):
        self.inp = deque(answers)
        self.files = files
        self.con = []
        self.log = []

    # Output: each write is its records joined by line ends, the last one
    # ended too unless the write is a prompt.
    def write(self, dest, records, prompt=False):
        text = "\r\n".join(records) + ("" if prompt else "\r\n")
        if "con" in dest:
            self.con.append(text)
        if "log" in dest:
            self.log.append(text)

    def both(self, records):
        self.write(("con", "log"), records)

    def ask(self, records):
        self.write(("con",), records, prompt=True)

    def pause(self):
        self.con.append(PAUSE)
        if self.inp:
            self.inp.popleft()

    def refuse(self, message):
        self.write(("con",), ["", message, ""])
        self.pause()
        raise Stop

    # Input
    def line(self):
        if not self.inp:
            raise RuntimeError("the answers ran out")
        return self.inp.popleft()

    def letter(self):
        s = self.line()
        return s[0] if s else " "

    def number(self, current, kind):
        while True:
            s = self.line().strip()
            if s:
                break
        if s.startswith("/"):
            return current
        tok = s.replace(",", " ").split()[0]
        if kind is int:
            if not tok.lstrip("+-").isdigit():
                raise RuntimeError("not an integer: " + tok)
            return int(tok)
        return f32(float(tok))

    # ------------------------------------------------------------------
    def main(self):
        self.write(("log",), ["", "", " " + "#" * 61, " " + "#" * 61,
                              " ##" + " " * 20 + "NEW KX ANALYSIS" + " " * 22 + "##",
                              " " + "#" * 61, " " + "#" * 61, ""])
        self.both([""] + BANNER + ["", " Date: 14/12/2026  Time: 15:00", ""])
        self.pause()
        self.ask(["", " The data are assumed to be in an KX file with the standard",
                  " format.  If this file is not ready then quit this module and",
                  " prepare the data file.", "", " Continue (y/n)? "])
        if self.letter() in "Nn":
            raise Stop
        while True:
            self.ask(["", " Name of data file (with the extension)? "])
            name = self.line().rstrip(" ")
            self.ask(["", " Are you sure (y/n)? "])
            if self.letter() in "Nn":
                continue
            if len(name) > MAX_NAME:
                self.write(("con",), ["", NAME_TOO_LONG, ""])
            elif name in self.files:
                break
            else:
                self.write(("con",), ["", " Wrong file name!", ""])
            self.ask(["", " Do you want to try again (y/n)? "])
            if self.letter() in "Nn":
                raise Stop
        lines = self.files[name].split("\n")
        title = lines[0].rstrip("\r")[:20].ljust(20)
        tokens = " ".join(lines[1:]).replace(",", " ").split()
        ncase, nvar = int(tokens[0]), int(tokens[1])
        if not 3 <= ncase <= 1000:
            self.write(("con",), ["", " Too few or too many cases!", ""])
            self.pause()
            raise Stop
        if not 2 <= nvar <= 50:
            self.write(("con",), ["", " Too few or too many variables!", ""])
            self.pause()
            raise Stop
        values = [f32(float(t)) for t in " ".join(lines[2:]).replace(",", " ").split()][: ncase * nvar]
        data = [values[i * nvar : (i + 1) * nvar] for i in range(ncase)]

        icase = 1
        while True:
            recs = ["", " Data: " + title + "   # Cases:" + fi(ncase, 4) + "   # Variables:" + fi(nvar, 3)
                    + "  This case:" + fi(icase, 3), " " + "-" * 75]
            cells = ["    V" + fi(j + 1, 2) + fg(v) for j, v in enumerate(data[icase - 1])]
            recs += ["".join(c) for c in chunks(cells, 4)]
            self.both(recs)
            self.both([" " + "-" * 75])
            while True:
                self.ask(["", " Look at another case (L), do an analysis (A) or Quit (Q)? "])
                a = self.letter()
                if a in "Qq":
                    raise Stop
                if a in "AaLl":
                    break
            if a in "Aa":
                break
            while True:
                self.ask(["", " Which case? "])
                icase = self.number(icase, int)
                if 1 <= icase <= ncase:
                    break
        self.setup(data, ncase, nvar)

    def setup(self, data, ncase, nvar):
        jsamp, ndvar, jx = 0, 0, [0] * 51
        while True:
            while True:
                self.ask(["", " Which variable holds sample numbers (1 - " + fi(nvar, 2) + ")? "])
                jsamp = self.number(jsamp, int)
                if 1 <= jsamp <= nvar:
                    break
            groups = []
            for i in range(ncase):
                g = whole(data[i][jsamp - 1])
                if g > 100:
                    self.refuse(" There is a maximum of 100 groups!")
                groups.append(g)
            while True:
                self.ask(["", " The variables must be counts.  How many count variables to",
                          " analyse (1 - " + fi(nvar - 1, 2) + ", 0 to quit)? "])
                ndvar = self.number(ndvar, int)
                if ndvar == 0:
                    raise Stop
                if 1 <= ndvar <= nvar - 1:
                    break
            x = [[0.0] * ndvar for _ in range(ncase)]
            for k in range(1, ndvar + 1):
                while True:
                    self.ask([" Count variable" + fi(k, 3) + "? "])
                    jx[k] = self.number(jx[k], int)
                    if not (1 <= jx[k] <= nvar and jx[k] not in jx[1:k] and jx[k] != jsamp):
                        self.write(("con",), ["", " Out or range or already chosen!", ""])
                        continue
                    # A column whose values, rounded, are not all counts of
                    # 0 to 32767: the message, its pause, the question again.
                    if all(0 <= whole(data[i][jx[k] - 1]) <= 32767 for i in range(ncase)):
                        break
                    self.write(("con",), ["", " Counts must be from 0 to 32767!", ""])
                    self.pause()
                for i in range(ncase):
                    x[i][k - 1] = data[i][jx[k] - 1]
            numbers = [jx[k] for k in range(1, ndvar + 1)]
            summary = ["", " The data variable" + fi(jsamp, 3) + " holds the sample numbers and the",
                       " variables that hold the counts are:", ""]
            summary += ["".join(fi(v, 3) for v in c) for c in chunks(numbers, 25)]
            self.write(("con",), summary)
            self.ask(["", " Is this okay (y/n)? "])
            if self.letter() not in "Nn":
                self.write(("log",), summary)
                break

        self.ask(["", " Random number seed (1-30000)? "])
        seed = self.number(0.0, float)
        if seed < 1.0 or seed > 30000.0:
            seed = 30000.0
        iseed = trunc(seed)
        self.write(("log",), ["", " Random number seed =" + fi(iseed, 6)])
        while True:
            self.ask(["", " How many randomizations? "])
            nrand = self.number(0, int)
            if 1 <= nrand <= 16777216:
                break
        self.ask(["", " The SKIP factor for output of randomization results must now",
                  " be chosen.  For example, if SKIP = 1 then all results will be",
                  " output, if SKIP = 10 then every 10th result will be output,",
                  " etc.", "", " Value for SKIP (1-1000)? "])
        skip = self.number(0.0, float)
        iskip = 1 if skip < 1.0 else 1000 if skip > 1000.0 else trunc(skip)
        self.habitat(ncase, ndvar, groups, x, nrand, iskip, iseed)

    def habitat(self, ncase, ndvar, groups, x, nrand, iskip, iseed):
        ngroup = max([0] + groups)
        sizes = [0] * (ngroup + 1)
        for g in groups:
            if g < 1:
                self.refuse(" Group numbers must be 1 or more!")
            sizes[g] += 1
        for j in range(1, ngroup + 1):
            if sizes[j] == 0:
                self.refuse(" No samples from habitat" + fi(j, 4) + "!")
        if ngroup == 1:
            self.refuse(" There must be two or more groups!")
        order = sorted(range(ncase), key=lambda i: (groups[i], i))
        table = [[whole(v) for v in x[i]] for i in order]
        self.both(["", " DATA FREQUENCIES", " Group   Frequencies"])
        for i, counts in zip(order, table):
            parts = chunks([fi(c, 6) for c in counts], 12)
            self.both([fi(groups[i], 6) + "".join(parts[0])] + ["      " + "".join(p) for p in parts[1:]])
        sizes = sizes[1:]
        tot0, chim0, chih0 = chill(table, sizes, ndvar)
        self.both(["", " CHI-SQUARED VALUES FOR THE GROUPS, IN ORDER"]
                  + ["".join(fmt_f(v, 8, 2) for v in c) for c in chunks(chih0, 8)])
        self.both(["", " VALUES FOR THE DIFFERENT MORPHS, IN ORDER"]
                  + ["".join(fmt_f(v, 8, 2) for v in c) for c in chunks(chim0, 8)])
        self.both(["", " Total chi-squared =" + fmt_f(tot0, 8, 2)])
        self.both(["", "           Total", " Rand     Chi-sq", " ==============="])

        gen = Rand(iseed)
        ia = list(range(ncase))
        ctot, ch, cm = 1.0, [1.0] * ngroup, [1.0] * ndvar
        for irand in range(2, nrand + 1):
            shuffle(gen, ia)
            tot, chim, chih = chill([table[i] for i in ia], sizes, ndvar)
            if irand % iskip == 0:
                self.both([fi(irand, 5) + fmt_f(tot, 10, 2)])
            if tot < add(tot0, TOL):
                ctot = add(ctot, 1.0)
            ch = [add(c, 1.0) if v < add(v0, TOL) else c for c, v, v0 in zip(ch, chih, chih0)]
            cm = [add(c, 1.0) if v < add(v0, TOL) else c for c, v, v0 in zip(cm, chim, chim0)]

        def pct(c):
            return div(mul(c, 100.0), float(nrand))

        self.both(["", " SIGNIFICANCE LEVELS FOR CHI-SQUAREDS FROM RANDOMIZATION", "",
                   " % of randomizations as low or lower than observed =" + fmt_f(pct(ctot), 7, 2), "",
                   " Results for Different Groups in Order (also %)"]
                  + ["".join(fmt_f(pct(c), 7, 2) for c in k) for k in chunks(ch, 10)])
        self.both(["", " Results for Different Variables in Order (also %)"]
                  + ["".join(fmt_f(pct(c), 7, 2) for c in k) for k in chunks(cm, 10)])
        self.pause()
        raise Stop


def transcript(case):
    with open(os.path.join(case, "answers"), encoding="latin-1") as f:
        answers = f.read().split("\n")
    if answers and answers[-1] == "":
        answers.pop()
    files = {}
    folder = os.path.join(case, "files")
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), encoding="latin-1") as f:
            files[name] = f.read()
    run = Run(answers, files)
    try:
        run.main()
    except Stop:
        pass
    with open(os.path.join(case, "console"), "wb") as f:
        f.write("".join(run.con).encode("latin-1"))
    with open(os.path.join(case, "KX.LOG"), "wb") as f:
        f.write("".join(run.log).encode("latin-1"))


def values(path, jsamp, jx):
    with open(path) as f:
        lines = f.read().split("\n")
    tokens = " ".join(lines[1:]).split()
    ncase, nvar = int(tokens[0]), int(tokens[1])
    vals = [f32(float(t)) for t in tokens[2 : 2 + ncase * nvar]]
    groups = [whole(vals[i * nvar + jsamp - 1]) for i in range(ncase)]
    order = sorted(range(ncase), key=lambda i: (groups[i], i))
    table = [[whole(vals[i * nvar + j - 1]) for j in jx] for i in order]
    sizes = [groups.count(g) for g in range(1, max(groups) + 1)]
    tot, chim, chih = chill(table, sizes, len(jx))
    for name, v in [("CHITOT", [tot]), ("CHIM", chim), ("CHIH", chih)]:
        print(name, " ".join(f"{x!r}" for x in v))
        print(name, " ".join("0x%08X" % struct.unpack("<I", struct.pack("<f", x))[0] for x in v))


if __name__ == "__main__":
    if sys.argv[1] == "transcript":
        for c in sys.argv[2:]:
            transcript(c)
    else:
        values(sys.argv[2], int(sys.argv[3]), [int(a) for a in sys.argv[4:]])
