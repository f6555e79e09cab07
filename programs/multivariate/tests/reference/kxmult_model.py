#!/usr/bin/env python3
"""An independent model of KXMult, for expected transcripts.

It follows the program's dialogue and its test in plain Python: the intake,
the choice of the variables, the settings, the centring (and the
standardization by the standard deviation worked out in double precision),
Wilks lambda with the determinant by elimination with complete pivoting,
the sum of log(F), E, the cumulative shuffles of the sample numbers, the
counts with their tolerances and the percentages.  Every REAL operation is
rounded to single precision (a double result of one operation on two
floats, rounded once, is the correctly rounded single-precision result), a
zero result is +0, and every line is written from its layout by the field
rules.  Shares no code with the program.

    kxmult_model.py CASE-FOLDER

reads CASE-FOLDER/answers and the data files in CASE-FOLDER/files and
writes CASE-FOLDER/console and CASE-FOLDER/KX.LOG with CR LF line ends
(the date line shows 1/1/2000 0:00; the tests mask it).  With --print it
prints both instead.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import E, F, G, I, Dialogue, Stop, case_values  # noqa: E402
from kxref import Rand, add, div, f32, mul, sub  # noqa: E402

NAN = float("nan")


# ---------------------------------------------------------------- the test

def deter(a, n):
    """Determinant of the n x n list of lists a (destroyed), in double."""
    for k in range(n - 1):
        piv, ip, jp = a[k][k], k, k
        for i in range(k, n):
            for j in range(k, n):
                if abs(a[i][j]) > abs(piv):
                    piv, ip, jp = a[i][j], i, j
        if abs(piv) < f32(1.0e-6):
            return 0.0
        if ip != k:
            for j in range(k, n):
                a[k][j], a[ip][j] = -a[ip][j], a[k][j]
        if jp != k:
            for i in range(k, n):
                a[i][k], a[i][jp] = -a[i][jp], a[i][k]
        for i in range(k + 1, n):
            r = div(a[i][k], a[k][k])
            for j in range(k, n):
                v = sub(a[i][j], mul(r, a[k][j]))
                if abs(v) <= mul(f32(1.0e-6), abs(a[i][j])):
                    v = 0.0
                a[i][j] = v
    d = 1.0
    for k in range(n):
        d *= a[k][k]
    return d


class Model(Dialogue):
    def real(self):
        return f32(float(self.tokens()[0].replace("d", "e").replace("D", "e")))

    def stop_with(self, message):
        """A free-form notice, the pause and the end of the run."""
        self.con.append(message + "\n")
        self.pause()
        raise Stop()

    # ---- the dialogue
    def run(self):
        self.new_analysis()
        try:
            self.intake()
            self.setup()
        except Stop:
            pass
        return "".join(self.con), "".join(self.log)

    def intake(self):
        box = ["#" * 61, "#                         KXMult                            #", "#" + " " * 59 + "#",
               "# The KX program for comparing several multivariate samples #",
               "# by carrying out randomization tests using the Wilks       #",
               "# lambda statistic, the sum of log(F) values, and the sum   #",
               "# of squares statistic E.                                   #", "#" + " " * 59 + "#",
               "#" + " " * 59 + "#",
               "# The data are in the standard KX format with a maximum of  #",
               "# 1,000 rows of data and 50 columns.                        #", "#" + " " * 59 + "#",
               "#" + " " * 59 + "#",
               "#                Version 2.1 (June, 2011)                   #", "#" * 61]
        self.both("\n" + "".join(" " + b + "\n" for b in box) + "\n Date:  1/ 1/2000  Time:  0: 0\n\n")
        self.pause()
        self.con.append("\n The data are assumed to be in an KX file with the standard\n"
                        " format.  If this file is not ready then quit this module and\n"
                        " prepare the data file.\n\n Continue (y/n)? ")
        if self.letter() in "Nn":
            raise Stop()
        path = self.data_file(" Name of data file (with the extension)? ", " Do you want to try again (y/n)? ")
        with open(path, encoding="latin-1") as f:
            self.title = (f.readline().rstrip("\r\n") + " " * 20)[:20]
            values = f.read().split()
        self.ncase, self.nvar = int(values[0]), int(values[1])
        if not 3 <= self.ncase <= 1000:
            self.con.append("\n Too few or too many cases!\n")
            self.pause()
            raise Stop()
        if not 2 <= self.nvar <= 50:
            self.con.append("\n Too few or too many variables!\n")
            self.pause()
            raise Stop()
        v = [f32(float(t)) for t in values[2:2 + self.ncase * self.nvar]]
        self.rows = [v[i * self.nvar:(i + 1) * self.nvar] for i in range(self.ncase)]
        self.cases(self.display, self.ncase, " Look at another case (L), do an analysis (A) or Quit (Q)? ", "A")

    def display(self, icase):
        text = ("\n Data: " + self.title + "   # Cases:" + I(self.ncase, 4) + "   # Variables:" + I(self.nvar, 3)
                + "  This case:" + I(icase, 3) + "\n " + "-" * 75 + "\n")
        self.both(text + case_values(self.rows[icase - 1]))
        self.both(" " + "-" * 75 + "\n")

    def setup(self):
        nvar = self.nvar
        while True:
            while True:
                self.con.append("\n Which variable holds sample numbers (1 - " + I(nvar, 2) + ")? ")
                jsamp = self.integer()
                if 1 <= jsamp <= nvar:
                    break
            samples = [math.trunc(add(r[jsamp - 1], 0.5)) for r in self.rows]
            while True:
                self.con.append("\n How many variables to analyse (1 - " + I(nvar - 1, 2) + ")? ")
                ndvar = self.integer()
                if 1 <= ndvar <= nvar - 1:
                    break
            jx = []
            for k in range(1, ndvar + 1):
                while True:
                    self.con.append(" Variable" + I(k, 3) + "? ")
                    j = self.integer()
                    if 1 <= j <= nvar and j not in jx and j != jsamp:
                        jx.append(j)
                        break
                    self.con.append("Out or range or already chosen!\n")
            numbers = [jsamp] + jx
            summary = ("\n The data variable" + I(jsamp, 3) + " holds the sample numbers and the\n"
                       " variables that hold the data values are:\n\n")
            for at in range(1, len(numbers), 25):
                summary += "".join(I(n, 3) for n in numbers[at:at + 25]) + "\n"
            self.con.append(summary)
            self.con.append("\n Is this okay (y/n)? ")
            if self.letter() not in "Nn":
                self.log.append(summary)
                break
        self.con.append("\n Random number seed (1-30000)? ")
        seed = self.real()
        if seed < 1.0 or seed > 30000.0:
            seed = 30000.0
        iseed = math.trunc(seed)
        self.log.append("\n Random number seed =" + I(iseed, 6) + "\n")
        while True:
            self.con.append("\n How many randomizations? ")
            nrand = self.integer()
            if 1 <= nrand <= 16777216:
                break
        self.con.append("\n The SKIP factor for output of randomization results must now\n"
                        " be chosen.  For example, if SKIP = 1 then all results will be\n"
                        " output, if SKIP = 10 then every 10th result will be output,\n"
                        " etc.\n\n Value for SKIP (1-1000)? ")
        skip = max(1, math.trunc(min(self.real(), 1000.0)))
        X = [[r[j - 1] for j in jx] for r in self.rows]
        istand = 0
        while True:
            self.con.append("\n The data can now be standardized if desired.  This should only\n"
                            " affect the sum of squares statistic E.\n\n Standardize data (y/n)? ")
            if self.letter() not in "Yy":
                break
            flat = [jx[k] for k in range(ndvar) if sd([x[k] for x in X]) == 0]
            if not flat:
                istand = 1
                self.log.append("\n Data are standardized before analysis.\n")
                break
            self.con.append("\n Variable" + I(flat[0], 3) + " cannot be standardized: its SD is 0!\n")
            self.pause()
        self.mult(samples, X, nrand, istand, skip, iseed)

    # ---- the test
    def mult(self, S, X, nrand, istand, skip, iseed):
        n, p = len(X), len(X[0])
        for j in range(p):
            col = [x[j] for x in X]
            s = 0.0
            for v in col:
                s = add(s, v)
            mean = div(s, float(n))
            dev = f32(sd(col)) if istand else 1.0
            for i in range(n):
                X[i][j] = sub(X[i][j], mean)
                if istand:
                    X[i][j] = div(X[i][j], dev)
        # the first calls: sample numbers, total matrix, sums of each variable
        for s in S:
            if s < 1 or s > 50:
                self.stop_with("Sample number outside range 1 to 50!")
        nsamp = max(S)
        ncl = [S.count(k) for k in range(1, nsamp + 1)]
        if 0 in ncl:
            self.stop_with("Zero sample size not allowed!")
        tdet = deter(total(X, n, p), p)
        if tdet == 0:
            self.stop_with("Zero determinant!")
        s1, s2 = [], []
        for j in range(p):
            a = b = 0.0
            for i in range(n):
                a = add(a, X[i][j])
                b = add(b, mul(X[i][j], X[i][j]))
            a = div(mul(a, a), float(n))
            s1.append(a)
            s2.append(sub(b, a))
        dfrat = div(float(n - nsamp), float(nsamp - 1))

        def stats(S):
            sums = [[0.0] * p for _ in range(nsamp)]
            cov = [[0.0] * p for _ in range(p)]
            for k in range(1, nsamp + 1):
                ss = [0.0] * p
                tmp = [[0.0] * p for _ in range(p)]
                for i in range(n):
                    if S[i] != k:
                        continue
                    for a in range(p):
                        ss[a] = add(ss[a], X[i][a])
                        for b in range(a, p):
                            tmp[a][b] = add(tmp[a][b], mul(X[i][a], X[i][b]))
                for a in range(p):
                    for b in range(a, p):
                        cov[a][b] = sub(add(cov[a][b], tmp[a][b]), div(mul(ss[a], ss[b]), float(ncl[k - 1])))
                        cov[b][a] = cov[a][b]
                sums[k - 1] = ss
            wlam = f32(deter(cov, p) / tdet)
            slf = 0.0
            for j in range(p):
                between = -s1[j]
                for k in range(nsamp):
                    between = add(between, div(mul(sums[k][j], sums[k][j]), float(ncl[k])))
                f = div(mul(dfrat, between), sub(s2[j], between))
                slf = add(slf, f32(math.log(f)) if f > 0 else -50.0)
            e = 0.0
            for j in range(p):
                means = [div(sums[k][j], float(ncl[k])) for k in range(nsamp)]
                for i in range(n):
                    d = sub(X[i][j], means[S[i] - 1])
                    e = add(e, mul(d, d))
            return wlam, slf, e

        w0, l0, e0 = stats(S)
        self.both("\n Wilks Lamda =" + E(w0, 12, 5) + "\n Sum of log(F) values =" + E(l0, 12, 5)
                  + "\n E =" + E(e0, 12, 5) + "\n\n")
        self.pause()
        self.both("\n            Wilks      Sum of\n Rand       lamda      Log(F)        SS E\n"
                  " ========================================\n")
        c = [1.0, 1.0, 1.0]
        gen = Rand(iseed)
        S = list(S)
        for irand in range(2, nrand + 1):
            for k in range(n, 1, -1):   # sample numbers exchanged through a REAL
                j = int(f32(gen.draw() * k)) + 1
                if j > k:
                    j = k
                S[k - 1], S[j - 1] = S[j - 1], S[k - 1]
            w, l, e = stats(S)
            if irand % skip == 0:
                self.both(I(irand, 5) + E(w, 12, 3) + E(l, 12, 3) + E(e, 12, 3) + "\n")
            if w < add(w0, f32(0.0001)):
                c[0] = add(c[0], 1.0)
            if l > sub(l0, f32(0.00001)):
                c[1] = add(c[1], 1.0)
            if e < add(e0, f32(0.00001)):
                c[2] = add(c[2], 1.0)
        pct = [div(mul(v, 100.0), float(nrand)) for v in c]
        self.both("\n % SIGNIFICANCE LEVELS FOR TEST STATISTICS\n\n Wilks lamda =" + F(pct[0], 7, 2)
                  + ", Sum of log(F) =" + F(pct[1], 7, 2) + ", E statistic =" + F(pct[2], 7, 2) + "\n\n")
        self.pause()


def sd(col):
    """Standard deviation with the divisor n, in double, about the mean."""
    m = sum(col) / len(col)
    return math.sqrt(sum((v - m) ** 2 for v in col) / len(col))


def total(X, n, p):
    ss = [0.0] * p
    cov = [[0.0] * p for _ in range(p)]
    for i in range(n):
        for a in range(p):
            ss[a] = add(ss[a], X[i][a])
            for b in range(a, p):
                cov[a][b] = add(cov[a][b], mul(X[i][a], X[i][b]))
    for a in range(p):
        for b in range(a, p):
            cov[a][b] = sub(cov[a][b], div(mul(ss[a], ss[b]), float(n)))
            cov[b][a] = cov[a][b]
    return cov


if __name__ == "__main__":
    folder = sys.argv[1]
    model = Model(folder)
    console, log = model.run()
    if "--print" in sys.argv:
        print(console)
        print("----- KX.LOG")
        print(log)
    else:
        model.write(console, log)
