#!/usr/bin/env python3
"""An independent model of KXMant1, for expected transcripts.

It plays the program's whole dialogue on a case folder (answers and
files/, as the transcript tests use them) and writes the console output,
the run log and the files MANT1.DAT and MANT1.RES it expects, each line
written from its layout by hand:

    kxmant1_model.py CASEDIR            # writes CASEDIR/console, CASEDIR/KX.LOG
                                        # and CASEDIR/expect/MANT1.DAT, MANT1.RES
    kxmant1_model.py CASEDIR --show     # prints the console and the run log

The arithmetic follows the restricted matrix regression test in plain
Python: the scratch-file round trip of the dependent and regressor columns
(the free-form text of each value read back exactly), the geographical
distances copied as they are, the group difference variables, the nested
fits on the uncentred design with every sum and product in single
precision and the leading blocks of X'X inverted by the packed Gauss-Jordan
elimination in double precision, the restricted permutation drawn group by
group from the sorted member lists with the Wichmann-Hill generator, and
the residual test.  Every REAL operation is rounded to single precision
(kxref.f32 of one double operation); a zero result is +0.  Python orders a
NaN unlike the suite, so only data whose statistics are finite are
modelled.  A results file that leads to /dev/full (a full disk) is said to
be lost once it is complete; a scratch file that passes the case's
file_size_limit ends the run with the error stop.  It shares no code with
the program.

The banner's date line is masked by the tests; the model writes a fixed date.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import E, F, G, I, SCRATCH_FAILURE, Dialogue, Scratch, Stop, case_values  # noqa: E402
from kxref import Rand, add, div, f32, mul, sub, syminv  # noqa: E402
from kxref import read_real as nearest_real, round_trip as through_scratch  # noqa: E402


def sqrt(a):
    if math.copysign(1, a) < 0 or a != a:
        raise RuntimeError("square root of a value with a minus sign")
    return f32(math.sqrt(a))


def real(i):
    return float(i)  # every count here is far below 2**24


# ---------------------------------------------------------------- the fits

class Singular(Exception):
    def __init__(self, order):
        Exception.__init__(self)
        self.order = order


class Fits:
    """The nested fits of Y on the first NGVAR, NGVAR + 1, ..., NDCOL columns of X
    (a list of rows), nothing centred; X'X and its inverses kept from a set-up."""

    def fit(self, X, Y, NGVAR, NDCOL, SYY):
        n = len(Y)
        if not SYY > 0:
            XDX = {}
            for i in range(1, NDCOL + 1):
                for j in range(1, i + 1):
                    s = 0.0
                    for k in range(n):
                        s = add(s, mul(X[k][i - 1], X[k][j - 1]))
                    XDX[(i, j)] = s
            s = 0.0
            for y in Y:
                s = add(s, y)
            ybar = div(s, real(n))
            SYY = 0.0
            for y in Y:
                d = sub(y, ybar)
                SYY = add(SYY, mul(d, d))
            self.XINV = {}
            for M in range(NGVAR, NDCOL + 1):
                inv = syminv({(i, j): XDX[(i, j)] for i in range(1, M + 1) for j in range(1, i + 1)}, M, double=True)
                if inv is None:
                    raise Singular(M)
                self.XINV[M] = inv
        XDY = [None]
        for i in range(1, NDCOL + 1):
            s = 0.0
            for k in range(n):
                s = add(s, mul(X[k][i - 1], Y[k]))
            XDY.append(s)
        B, S, resid = {}, {}, []
        for M in range(NGVAR, NDCOL + 1):
            for i in range(1, M + 1):
                s = 0.0
                for j in range(1, M + 1):
                    s = add(s, mul(self.XINV[M][(i, j)], XDY[j]))
                B[(i, M)] = s
            s = 0.0
            for k in range(n):
                r = Y[k]
                for i in range(1, M + 1):
                    r = sub(r, mul(X[k][i - 1], B[(i, M)]))
                s = add(s, mul(r, r))
                if M == NDCOL:
                    resid.append(r)
            S[M] = s
        beta = [B[(i, NDCOL)] for i in range(1, NDCOL + 1)]
        ss = [sub(S[M - 1], S[M]) for M in range(NGVAR + 1, NDCOL + 1)]
        rss = S[NDCOL]
        seb = [sqrt(mul(div(rss, real(n - NDCOL)), self.XINV[NDCOL][(M, M)])) for M in range(NGVAR + 1, NDCOL + 1)]
        return beta, seb, ss, SYY, rss, resid


def pairs(n):
    """The pairs of n objects in distance order: (2,1), (3,1), (3,2), ..."""
    return [(i, j) for i in range(2, n + 1) for j in range(1, i)]


class Permutations:
    """The restricted permutation: the objects of each group shuffled afresh from the
    sorted member list, group after group, and the kept matrix read in the new order."""

    def __init__(self, Y, npoint, groups):
        self.npoint = npoint
        self.members = []
        for g in range(1, 11):
            m = [i for i in range(1, npoint + 1) if groups[i - 1] == g]
            if m:
                self.members.append(m)
        self.D = {}
        for k, (i, j) in enumerate(pairs(npoint)):
            self.D[(i, j)] = self.D[(j, i)] = Y[k]

    def draws(self):
        return sum(len(m) - 1 for m in self.members)

    def next(self, gen):
        place = {}
        for m in self.members:
            z = list(m)
            for k in range(len(z), 1, -1):
                j = int(f32(gen.draw() * k)) + 1
                if j > k:
                    j = k
                z[k - 1], z[j - 1] = z[j - 1], z[k - 1]
            for i, o in zip(m, z):
                place[i] = o
        return [self.D[(place[i], place[j])] for i, j in pairs(self.npoint)]


# ---------------------------------------------------------------- the program

class Model(Dialogue):
    def __init__(self, folder):
        Dialogue.__init__(self, folder)
        self.files = {}
        self.scratch = Scratch(folder)
        self.status = 0

    def real_answer(self):
        return nearest_real(self.tokens()[0])

    def cannot_create(self, name):
        """A results file is not made where a folder has its name, nor over the data file."""
        return os.path.isdir(os.path.join(self.folder, "files", name)) or self.data_name == name

    def full_disk(self, name):
        """A results file that leads to a device that is always full: it is made, but
        nothing written reaches it."""
        return os.path.realpath(os.path.join(self.folder, "files", name)) == "/dev/full"

    def written(self, name, text):
        """A results file complete: kept, or said on both to be lost, with a pause."""
        if self.full_disk(name):
            self.both("\n File " + name + " could not be written!\n")
            self.pause()
        else:
            self.files[name] = text

    def to_scratch(self):
        """A column of the data written to the scratch file; one that does not
        reach it ends the run with the error stop (on a line of its own)."""
        if not self.scratch.write(self.ndist):
            self.con.append("\n" + SCRATCH_FAILURE + "\n")
            self.status = 2
            raise Stop()

    def run(self):
        self.new_analysis()
        try:
            self.intake()
            self.setup()
            self.mant1()
        except Stop:
            pass
        except Singular as s:
            self.con.append("Singular matrix! N =" + I(s.order, 12) + "\n")
        return "".join(self.con), "".join(self.log)

    # ---- start-up, the data file, the number of objects, the cases
    def intake(self):
        box = [
            "#############################################################",
            "#                         KXMant1                           #",
            "#                                                           #",
            "# The KX module for regressing the distances in one matrix  #",
            "# on the distances in up to 5 other matrices, with          #",
            "# randomization restricted to be within up to 10 groups,    #",
            "# if desired,                                               #",
            "# with distances for up to 100 objects.                     #",
            "#                                                           #",
            "# The statistics tested for significance are: (a) t-values  #",
            "# for the coefficients of the X variables; (b) F-values     #",
            "# for the extra sums of squares accounted for by fitting    #",
            "# X(j) on top of X(1) to X(j-1), for j=1 to p; and (c) the  #",
            "# F-value for the full equation.  Output is sent to         #",
            "# KX.LOG.  Residuals can be tested for spatial correlation  #",
            "# if desired.                                               #",
            "#                                                           #",
            "#                                                           #",
            "#                 Version 2.1 (June, 2011)                  #",
            "#############################################################"]
        self.both("\n" + "".join(" " + b + "\n" for b in box) + " Date:  1/ 1/2000  Time:  0: 0\n\n")
        self.pause()
        self.con.append("\n The data are assumed to be in an KX file with the standard\n"
                        " format.  If this file is not ready then quit this module and\n"
                        " prepare the data file.\n\n Continue (y/n)? ")
        if self.letter() in "Nn":
            raise Stop()
        path = self.data_file(" Name of data file (with the extension)? ", " Do you want to try again (y/n)?")
        self.data_name = os.path.basename(path)
        with open(path, encoding="latin-1") as f:
            lines = f.read().split("\n")
        self.title = (lines[0].rstrip("\r") + " " * 20)[:20]
        at = 1
        while not lines[at].replace(",", " ").split():
            at += 1
        counts = lines[at].replace(",", " ").split()
        ndist, self.nvar = int(counts[0]), int(counts[1])
        values = " ".join(lines[at + 1:]).replace(",", " ").split()
        if not 3 <= ndist <= 4950:
            self.con.append("Too few or too many distances!\n")
            raise Stop()
        if not 3 <= self.nvar <= 50:
            self.con.append("Too few or too many variables!\n")
            raise Stop()
        npoint = int(add(mul(0.5, add(sqrt(add(mul(8.0, real(ndist)), 1.0)), 1.0)), f32(1.0e-10)))
        self.npoint = npoint
        self.con.append("\n The number of distances corresponds to" + I(npoint, 4)
                        + " points.  Is this okay (y/n)? ")
        self.ndist = npoint * (npoint - 1) // 2
        if self.letter() in "Nn":
            raise Stop()
        v = [nearest_real(t) for t in values[:self.ndist * self.nvar]]
        self.rows = [v[k * self.nvar:(k + 1) * self.nvar] for k in range(self.ndist)]
        self.cases(self.display, self.ndist, " Look at another case (L), do a Regression (R) or Quit (Q)? ", "R")

    def display(self, icase):
        text = ("\n Data: " + self.title + "   # Dist:" + I(self.ndist, 4) + "   # Matrices:" + I(self.nvar, 3)
                + "  This Dist:" + I(icase, 5) + "\n " + "=" * 75 + "\n")
        self.both(text + case_values(self.rows[icase - 1]))
        self.both(" " + "=" * 75 + "\n")

    # ---- the set-up dialogue
    def setup(self):
        nvar, ndist, npoint = self.nvar, self.ndist, self.npoint
        idep = nx = igeog = 0
        top = min(nvar - 1, 5)
        while True:
            self.scratch.afresh()
            while True:
                self.con.append("\n Which variable holds dependent distances (1 - " + I(nvar, 2) + ")? ")
                idep = self.integer()
                if 1 <= idep <= nvar:
                    break
            self.to_scratch()
            while True:
                self.con.append("\n How many regression variable matrices (1-" + I(top, 1) + ")? ")
                nx = self.integer()
                if not 1 <= nx <= top:
                    continue
                if nx <= ndist - 2:
                    break
                self.con.append("\n Too few distances for so many matrices!\n")
                self.pause()
            jx = []
            for i in range(1, nx + 1):
                while True:
                    self.con.append(" Variable for regression matrix" + I(i, 3) + "? ")
                    j = self.integer()
                    if 1 <= j <= nvar and j not in jx and j != idep:
                        jx.append(j)
                        break
                    self.con.append("Out or range or already chosen!\n")
                self.to_scratch()
            while True:
                self.con.append("\n For later use it may be necessary to know which variable (if\n"
                                " any) holds the geographical distances.  Which variable is this\n"
                                " (0 for none of them)? ")
                igeog = self.integer()
                if igeog <= nvar:
                    break
            summary = ("\n The input variable" + I(idep, 3) + " holds the dependent matrix\n"
                       " differences, the input variable" + I(igeog, 3) + " holds the geographical\n"
                       " distances (0 for none), and the input variable(s) that the\n"
                       " dependent distances are regressed against are" + "".join(I(j, 3) for j in jx) + "\n")
            self.con.append(summary)
            self.con.append("\n Is this okay (y/n)? ")
            if self.letter() not in "Nn":
                self.log.append(summary)
                break
        self.geog = [r[igeog - 1] for r in self.rows] if igeog > 0 else [0.0] * ndist
        self.igeog = igeog
        Y = [through_scratch(r[idep - 1]) for r in self.rows]
        regressors = [[through_scratch(r[j - 1]) for j in jx] for r in self.rows]

        # the groups
        self.con.append("\n The groups that each of the" + I(npoint, 4) + " data points belong to must \n"
                        " now be specified if restricted randomization is to be used.\n\n"
                        " Use restricted randomization (y/n)? ")
        if self.letter() in "Nn":
            groups = [1] * npoint
            ngroup = 1
            self.log.append("\n Restricted randomization not used.\n")
        else:
            while True:
                groups = []
                for k in range(1, npoint + 1):
                    while True:
                        self.con.append("\n Group for point" + I(k, 4) + "? ")
                        g = self.integer()
                        if 1 <= g <= 10:
                            groups.append(g)
                            break
                        self.con.append("Not allowed, must be 1-10!\n")
                ngroup = max(groups)
                self.con.append("\n All okay (y/n)? ")
                if self.letter() in "Nn":
                    continue
                if any(g not in groups for g in range(1, ngroup + 1)):
                    self.con.append("Reenter group numbers without any missing!\n")
                    continue
                if ngroup * (ngroup - 1) // 2 + 1 + nx >= ndist:
                    self.con.append("Too few distances for so many groups!\n")
                    continue
                break
        ngvar = ngroup * (ngroup - 1) // 2 + 1
        jgrp = {}
        for g in range(1, ngroup + 1):
            jgrp[(g, g)] = 1
        for k, (g, h) in enumerate(pairs(ngroup)):
            jgrp[(g, h)] = jgrp[(h, g)] = k + 2
        self.both("\n The" + I(ngvar, 3) + " group difference variables are defined as shown in\n"
                  " the following matrix, where the entries are the variable\n"
                  " numbers used for regression.  With one group (no restricted\n"
                  " randomization) the single group variable is the constant in\n"
                  " the regression equation.  The regression data for these\n"
                  " groups are output to the file MANT1.DAT.\n\n                         Group\n"
                  " Group       1  2  3  4  5  6  7  8  9 10\n"
                  " ========================================\n")
        for g in range(1, ngroup + 1):
            self.both(I(g, 6) + " " * 5 + "".join(I(jgrp[(g, h)], 3) for h in range(1, ngroup + 1)) + "\n")
        self.pause()

        # the design and MANT1.DAT
        ndcol = ngvar + nx
        dat = None
        if self.cannot_create("MANT1.DAT"):
            self.con.append("\n File MANT1.DAT cannot be created!\n")
            self.pause()
        else:
            dat = " Regression Data: " + self.title + "\n" + I(ndist, 5) + "," + I(ndcol, 3) + "\n"
        X = []
        self.both("\n REGRESSION DATA\n\n Dist         Y     Group and X Variable(s)\n")
        for k, (i, j) in enumerate(pairs(npoint), start=1):
            row = [0.0] * ngvar + regressors[k - 1]
            row[jgrp[(groups[i - 1], groups[j - 1])] - 1] = 1.0
            X.append(row)
            if dat is not None:
                dat += I(k, 5) + "".join("," + F(v, 6, 1) for v in [Y[k - 1]] + row) + "\n"
            if k <= 3 or k == ndist:
                vals = [Y[k - 1]] + row
                text = I(k, 5) + "".join(F(v, 10, 2) for v in vals[:7]) + "\n"
                for at in range(7, len(vals), 6):
                    text += " " * 15 + "".join(F(v, 10, 2) for v in vals[at:at + 6]) + "\n"
                self.both(text)
            elif k <= 6:
                self.both("    .\n")
        self.pause()
        if dat is not None:
            self.written("MANT1.DAT", dat.rstrip("\n") + "\n")

        # the settings
        self.con.append("\n Random number seed in range 1-30000? ")
        seed = self.real_answer()
        if seed < 1.0 or seed > 30000.0:
            seed = 30000.0
        self.iseed = math.trunc(seed)
        while True:
            self.con.append("\n How many randomizations? ")
            self.nrand = self.integer()
            if 1 <= self.nrand <= 16777216:
                break
        self.con.append("\n You must now choose the SKIP factor for output.  For example,\n"
                        " SKIP = 1 means that all randomized test statistics will be\n"
                        " printed, SKIP = 10 means every 10th one will be printed, etc.\n\n"
                        " SKIP value (1-1000)? ")
        self.skip = max(1, math.trunc(min(self.real_answer(), 1000.0)))
        self.X, self.Y, self.groups = X, Y, groups
        self.ngvar, self.ndcol = ngvar, ndcol

    # ---- the test
    def mant1(self):
        X, Y, ndist, npoint = self.X, self.Y, self.ndist, self.npoint
        ngvar, ndcol, nrand, skip = self.ngvar, self.ndcol, self.nrand, self.skip
        nx = ndcol - ngvar
        eps = f32(1.0e-4)
        fits = Fits()
        beta0, seb0, ss0, syy, rss, res0 = fits.fit(X, Y, ngvar, ndcol, 0.0)
        mse = div(rss, real(ndist - ndcol))
        t0 = [div(beta0[ngvar + i], seb0[i]) for i in range(nx)]
        f0 = [div(ss0[i], mse) for i in range(nx)]
        fobs = div(div(sub(syy, rss), sub(real(ndcol), 1.0)), mse)
        self.both("\n REGRESSION RESULTS FOR OBSERVED DATA\n\n Total SS =" + E(syy, 12, 4) + "\n\n"
                  "      Coef    Estimate       t    Extra SS       F\n"
                  " =================================================\n")
        for i in range(1, ndcol + 1):
            if i <= ngvar:
                self.both("  Group " + I(i, 2) + E(beta0[i - 1], 12, 4) + "\n")
            else:
                c = i - ngvar - 1
                self.both("   Beta " + I(c + 1, 2) + E(beta0[i - 1], 12, 4) + F(t0[c], 8, 2) + E(ss0[c], 12, 4)
                          + F(f0[c], 8, 2) + "\n")
        self.both(" =================================================\n\n Error SS =" + E(rss, 12, 4)
                  + ",  F =" + F(fobs, 8, 2) + "\n")
        self.pause()

        a1 = list(beta0)
        a2 = [mul(b, b) for b in beta0]
        pbeta, pss, pfull = [1.0] * nx, [1.0] * nx, 1.0
        self.both("\n  Rand  t-Values, F-Values for Extra SS and Overall F\n")
        gen = Rand(self.iseed)
        perm = Permutations(Y, npoint, self.groups)
        for irand in range(2, nrand + 1):
            y = perm.next(gen)
            beta, seb, ss, _, rss, _ = fits.fit(X, y, ngvar, ndcol, syy)
            mse = div(rss, real(ndist - ndcol))
            t = [div(beta[ngvar + i], seb[i]) for i in range(nx)]
            f = [div(ss[i], mse) for i in range(nx)]
            frand = div(div(sub(syy, rss), sub(real(ndcol), 1.0)), mse)
            if irand % skip == 0:
                vals = t + f + [frand]
                text = I(irand, 6) + "".join(F(v, 7, 2) for v in vals[:10]) + "\n"
                if len(vals) > 10:
                    text += " " * 6 + "".join(F(v, 7, 2) for v in vals[10:]) + "\n"
                self.both(text)
            if frand > sub(fobs, eps):
                pfull = add(pfull, 1.0)
            for i in range(ndcol):
                a1[i] = add(a1[i], beta[i])
                a2[i] = add(a2[i], mul(beta[i], beta[i]))
            for i in range(nx):
                if abs(t[i]) > sub(abs(t0[i]), eps):
                    pbeta[i] = add(pbeta[i], 1.0)
                if f[i] > sub(f0[i], eps):
                    pss[i] = add(pss[i], 1.0)
        pfull = div(mul(pfull, 100.0), real(nrand))
        for i in range(ndcol):
            a1[i], a2[i] = mean_sd(a1[i], a2[i], nrand)
        pbeta = [div(mul(p, 100.0), real(nrand)) for p in pbeta]
        pss = [div(mul(p, 100.0), real(nrand)) for p in pss]
        self.both("\n RESULTS FROM" + I(nrand, 6) + " RANDOMIZATIONS OF THE DATA\n\n"
                  "                                    Two-Tail  % Sig of\n"
                  "                     Randomization     % Sig     F for\n"
                  "  Coef            Mean          SD      of t  Extra SS\n"
                  " =====================================================\n")
        for i in range(1, ndcol + 1):
            if i <= ngvar:
                self.both("  Group" + I(i, 3) + E(a1[i - 1], 12, 4) + E(a2[i - 1], 12, 4) + "\n")
            else:
                c = i - ngvar - 1
                self.both("   Beta" + I(c + 1, 3) + E(a1[i - 1], 12, 4) + E(a2[i - 1], 12, 4) + F(pbeta[c], 10, 2)
                          + F(pss[c], 10, 2) + "\n")
        self.both(" =======================================================\n\n"
                  " % Significance of F for full regression =" + F(pfull, 7, 2) + "\n")
        self.pause()
        if self.igeog <= 0:
            return
        self.residual_test(fits, res0, gen, eps)

    def residual_test(self, fits, res0, gen, eps):
        ndist, npoint, nrand, skip, geog = self.ndist, self.npoint, self.nrand, self.skip, self.geog
        self.con.append("\n Test residuals for spatial correlation (y/n)? ")
        if self.letter() in "Nn":
            return
        self.con.append("\n The point numbers, their residual differences, and the\n"
                        " geographical distances will be output to the file MANT1.RES.\n\n")
        self.pause()
        res = None
        if self.cannot_create("MANT1.RES"):
            self.con.append("\n File MANT1.RES cannot be created!\n")
            self.pause()
        else:
            res = I(ndist, 5) + ", 4\n"
        self.both("\n            Residual     Geog.\n    I    J  distance  distance\n"
                  " =============================\n")
        D = {}
        for i in range(1, npoint + 1):
            D[(i, i)] = 0.0
        for k, (i, j) in enumerate(pairs(npoint)):
            D[(i, j)] = D[(j, i)] = res0[k]
        Y, X = [], []
        for k, (i, j) in enumerate(pairs(npoint), start=1):
            s = 0.0
            for L in range(1, npoint + 1):
                if L != i and L != j:
                    d = sub(D[(i, L)], D[(j, L)])
                    s = add(s, mul(d, d))
            y = sqrt(div(s, real(npoint - 2)))
            Y.append(y)
            if res is not None:
                res += I(i, 3) + "," + I(j, 3) + "," + F(y, 10, 3) + "," + F(geog[k - 1], 10, 3) + "\n"
            if k < 10 or k == ndist:
                self.both(I(i, 5) + I(j, 5) + F(y, 10, 3) + F(geog[k - 1], 10, 3) + "\n")
            elif k < 13:
                self.both("    .\n")
            X.append([1.0, geog[k - 1]])
        if res is not None:
            self.written("MANT1.RES", res)
        beta0, _, _, syy, rss, _ = fits.fit(X, Y, 1, 2, 0.0)
        mse = div(rss, real(ndist - 2))
        fobs = div(sub(syy, rss), mse)
        self.both("\n REGRESSION OF RESIDUAL DIFFERENCES (Y) ON GEOGRAPHICAL DISTANCES (X)\n\n"
                  " Y =" + F(beta0[0], 10, 3) + " + " + F(beta0[1], 10, 3) + "X\n\n"
                  " Total SS =" + E(syy, 10, 3) + ",  Residual SS =" + E(rss, 10, 3) + ",  F =" + F(fobs, 8, 2)
                  + "\n")
        self.pause()
        a1 = list(beta0)
        a2 = [mul(b, b) for b in beta0]
        pfull = 1.0
        self.both("\n  Rand       F\n")
        perm = Permutations(Y, npoint, [1] * npoint)
        for irand in range(2, nrand + 1):
            y = perm.next(gen)
            beta, _, _, _, rss, _ = fits.fit(X, y, 1, 2, syy)
            mse = div(rss, real(ndist - 2))
            frand = div(sub(syy, rss), mse)
            if irand % skip == 0:
                self.both(I(irand, 6) + F(frand, 8, 2) + "\n")
            if frand > sub(fobs, eps):
                pfull = add(pfull, 1.0)
            for i in range(2):
                a1[i] = add(a1[i], beta[i])
                a2[i] = add(a2[i], mul(beta[i], beta[i]))
        for i in range(2):
            a1[i], a2[i] = mean_sd(a1[i], a2[i], nrand)
        pfull = div(mul(pfull, 100.0), real(nrand))
        self.both("\n RESULTS FROM" + I(nrand, 5) + " RANDOMIZATIONS\n\n"
                  " Regression constant: Mean =" + E(a1[0], 10, 3) + ", SD =" + E(a2[0], 10, 3) + "\n"
                  "   Coef. geog. dist.: Mean =" + E(a1[1], 10, 3) + ", SD =" + E(a2[1], 10, 3) + "\n"
                  "         F-statistic: p value (%) =" + F(pfull, 7, 2) + "\n")
        self.pause()


def mean_sd(s1, s2, nrand):
    m = div(s1, real(nrand))
    v = sub(div(s2, real(nrand)), mul(m, m))
    return m, (sqrt(v) if v > 0 else v)


if __name__ == "__main__":
    folder = sys.argv[1]
    model = Model(folder)
    console, log = model.run()
    if "--show" in sys.argv:
        print(console)
        print("----- KX.LOG")
        print(log)
    else:
        model.write(console, log, model.files)
        if model.status != 0:
            open(os.path.join(folder, "exit"), "w").write("%d\n" % model.status)
