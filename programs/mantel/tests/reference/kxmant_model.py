#!/usr/bin/env python3
"""An independent model of KXMant, for expected transcripts.

It plays the whole dialogue of the program on a case folder (answers and
files/, as the transcript tests use them) and prints the console output and
the run log it expects, written from the program's layouts by hand:

    kxmant_model.py CASEDIR            # writes CASEDIR/console and CASEDIR/KX.LOG
    kxmant_model.py CASEDIR --show     # prints them instead

The arithmetic follows the matrix regression test in plain Python: the
scratch-file round trip of every chosen column (the free-form text of each
value read back), centring in single precision, the nested fits with sums
of single-precision products accumulated in double, the coefficients
rounded to single precision after every double step, the leading blocks of
X'X inverted by the packed Gauss-Jordan elimination, and the Mantel
permutation of the objects drawn from the Wichmann-Hill generator.  Every
REAL operation is rounded to single precision through `struct` (kxref.f32).
Python compares a NaN with a number unlike the suite does (there a NaN
lies below every number), so only data whose statistics are all finite, or
whose observed and randomized statistics are all NaN, are modelled.  A
leading block of X'X with a zero pivot ends the run with "Singular matrix!".
A scratch file that passes the case's file_size_limit ends the run with the
error stop (and the status in CASEDIR/exit).  It shares no code with the
program.

The banner's date line is masked by the tests; the model writes a fixed date.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import E, F, G, I, MAX_NAME, NAME_TOO_LONG, SCRATCH_FAILURE, Scratch, crlf  # noqa: E402
from kxref import Rand, add, centred, div, f32, mul, read_real, round_trip, sub, syminv  # noqa: E402

# ---------------------------------------------------------------------------
# REAL arithmetic (the operations themselves come from kxref): the checked
# square root and INTEGER to REAL.


def sqrt(a):
    if a < 0 or math.copysign(1, a) < 0:
        raise RuntimeError("square root of a negative number")
    return f32(math.sqrt(a))


def real(i):
    return float(i)  # the counts here are far below 2**24


# ---------------------------------------------------------------------------
# The regression.


class Singular(Exception):
    """A leading block of X'X with a pivot of exactly zero: the run stops."""


class Fits:
    """The nested fits; X'X, SYY and the inverses are kept from the set-up."""

    def __init__(self):
        self.SYY = 0.0

    def set_up(self, X, Y, NX):
        n = len(Y)
        XDX = {}
        for j in range(1, NX + 1):
            for k in range(1, j + 1):
                s = 0.0
                for i in range(n):
                    s += mul(X[i][j - 1], X[i][k - 1])
                XDX[(j, k)] = XDX[(k, j)] = s
        s = 0.0
        for i in range(n):
            s += mul(Y[i], Y[i])
        self.SYY = s
        self.XINV = {}
        for M in range(1, NX + 1):
            block = {(i, j): f32(XDX[(i, j)]) for i in range(1, M + 1) for j in range(1, M + 1)}
            self.XINV[M] = syminv(block, M)
            if self.XINV[M] is None:
                raise Singular

    def fit(self, X, Y, NX):
        n = len(Y)
        if not self.SYY > 0:
            self.set_up(X, Y, NX)
        XDY = [0.0] * (NX + 1)
        for j in range(1, NX + 1):
            s = 0.0
            for i in range(n):
                s += mul(X[i][j - 1], Y[i])
            XDY[j] = s
        B = {}
        for M in range(1, NX + 1):
            for i in range(1, M + 1):
                b = 0.0
                for j in range(1, M + 1):
                    b = f32(b + self.XINV[M][(i, j)] * XDY[j]) + 0.0
                B[(i, M)] = b
        BETA = [B[(i, NX)] for i in range(1, NX + 1)]
        S = [0.0] * (NX + 1)
        for M in range(1, NX + 1):
            s = 0.0
            for i in range(n):
                r = Y[i]
                for j in range(1, M + 1):
                    r = sub(r, mul(X[i][j - 1], B[(j, M)]))
                s += mul(r, r)
            S[M] = s
        SS = [f32(self.SYY - S[1]) + 0.0] + [f32(S[M - 1] - S[M]) + 0.0 for M in range(2, NX + 1)]
        RSS = f32(S[NX])
        DF = sub(real(n - NX), 1.0)
        SEB = [sqrt(div(mul(RSS, self.XINV[NX][(i, i)]), DF)) for i in range(1, NX + 1)]
        return BETA, SEB, SS, RSS


class Perm:
    """The Mantel permutation of the objects of the dependent matrix."""

    def __init__(self, Y, npoint, gen):
        self.n = npoint
        self.gen = gen
        self.D = {}
        k = 0
        for i in range(2, npoint + 1):
            for j in range(1, i):
                self.D[(i, j)] = self.D[(j, i)] = Y[k]
                k += 1
        self.IA = list(range(1, npoint + 1))

    def next(self, Y):
        IA = self.IA
        for i in range(self.n, 1, -1):
            j = int(mul(self.gen.draw(), real(i))) + 1
            if j > i:
                j = i
            IA[i - 1], IA[j - 1] = IA[j - 1], IA[i - 1]
        k = 0
        for i in range(2, self.n + 1):
            for j in range(1, i):
                Y[k] = self.D[(IA[i - 1], IA[j - 1])]
                k += 1


def mantel(X, Y, NX, npoint, nrand, iskip, seed):
    """The lines of the test, each tagged: 'both', or 'pause'."""
    n = len(Y)
    out = []
    XBAR = []
    for j in range(NX):
        mean, column = centred([X[i][j] for i in range(n)])
        XBAR.append(mean)
        for i in range(n):
            X[i][j] = column[i]
    YBAR, Y[:] = centred(Y)

    fits = Fits()
    BETA0, SEB0, SS0, RSS0 = fits.fit(X, Y, NX)
    B0 = YBAR
    DFE = real(n - NX - 1)
    MSE = div(RSS0, DFE)
    TSS = RSS0
    T0, F0 = [], []
    for j in range(NX):
        T0.append(div(BETA0[j], SEB0[j]))
        F0.append(div(SS0[j], MSE))
        TSS = add(TSS, SS0[j])
        B0 = sub(B0, mul(BETA0[j], XBAR[j]))
    lines = ["", " REGRESSION FOR OBSERVED DATA", "", " Total SS =" + E(TSS, 12, 4), "",
             "  Variable        Coef       t    Extra SS       F", " " + "=" * 49, "         0" + E(B0, 12, 4)]
    for j in range(NX):
        lines.append(I(j + 1, 10) + E(BETA0[j], 12, 4) + F(T0[j], 8, 2) + E(SS0[j], 12, 4) + F(F0[j], 8, 2))
    lines.append(" " + "=" * 49)
    FOBS = div(div(sub(TSS, RSS0), real(NX)), MSE)
    lines += ["", " Error SS =" + E(RSS0, 12, 4) + ", F =" + F(FOBS, 8, 2), ""]
    out.append(("both", lines))
    out.append(("pause", "Press <ENTER> to continue"))

    EPS = f32(1.0e-4)
    PBETA = [1.0] * NX
    PSS = [1.0] * NX
    PFULL = 1.0
    listing = ["", "  Rand   t(1) to t(" + I(NX, 2) + "), Extra SS F(1) to F(" + I(NX, 2) + "), and F = (MSR/MSE)",
               " " + "=" * 75]
    out.append(("both", listing))
    gen = Rand(seed)
    perm = Perm(Y, npoint, gen)
    for irand in range(2, nrand + 1):
        perm.next(Y)
        BETA, SEB, SS, RSS = fits.fit(X, Y, NX)
        MSR = div(RSS, DFE)
        total = RSS
        for j in range(NX):
            total = add(total, SS[j])
        T = [div(BETA[j], SEB[j]) for j in range(NX)]
        Fv = [div(SS[j], MSR) for j in range(NX)]
        FRAND = div(div(sub(total, RSS), real(NX)), MSR)
        if irand % iskip == 0:
            vals = T + Fv + [FRAND]
            row = [I(irand, 6) + "".join(F(v, 7, 2) for v in vals[:10])]
            for at in range(10, len(vals), 10):
                row.append("      " + "".join(F(v, 7, 2) for v in vals[at:at + 10]))
            out.append(("both", row))
        if FRAND > sub(FOBS, EPS):
            PFULL = add(PFULL, 1.0)
        for j in range(NX):
            if abs(T[j]) > sub(abs(T0[j]), EPS):
                PBETA[j] = add(PBETA[j], 1.0)
            if Fv[j] > sub(F0[j], EPS):
                PSS[j] = add(PSS[j], 1.0)

    def percent(c, observed):
        """A statistic that is not a number was compared with nothing: its
        level is not a number either."""
        if observed != observed:
            return float("nan")
        return div(mul(c, 100.0), real(nrand))

    out.append(("both", ["", " Significance of t-values (P1, % of absolute randomization",
                         " values greater than or equal to observed absolute t), and",
                         " significance of F-values for extra sums of squares when",
                         " variables are added in order (P2, % of randomization values",
                         " greater than or equal to observed F).  One-sided significance",
                         " levels for t-values are half of those shown here providing",
                         " that the observed coefficient has the correct sign for the",
                         " alternative hypothesis.", "",
                         "        " + "".join("   b(" + I(j + 1, 1) + ")" for j in range(NX))]))
    results = ["  P1 (%)" + "".join(F(percent(p, t), 7, 2) for p, t in zip(PBETA, T0)),
               "  P2 (%)" + "".join(F(percent(p, f), 7, 2) for p, f in zip(PSS, F0)), "",
               " Significance for overall F (%) =" + F(percent(PFULL, FOBS), 7, 2)]
    out.append(("console", results))
    out.append(("log", results))
    out.append(("pause", "Press <ENTER> to continue"))
    return out


# ---------------------------------------------------------------------------
# The dialogue.

BANNER = [
    "",
    " ############################################################",
    " #                         KXMant                           #",
    " #                                                          #",
    " # The KX module for regressing the distances in one matrix #",
    " # on the distances in p other matrices, where p can be     #",
    " # from 1 to 9.  Distances are for up to 250 objects.       #",
    " #                                                          #",
    " # The statistics tested for significance are: (a) t-values #",
    " # for the coefficients of the X variables; (b) F-values    #",
    " # for the extra sums of squares accounted for by fitting   #",
    " # X(j) on top of X(1) to X(j-1), for j=1 to p; and (c) the #",
    " # F-value for the full equation.  Output is sent to        #",
    " # KX.LOG.                                                  #",
    " #                                                          #",
    " # With 250 objects there are 31,125 distances between them #",
    " # and this is therefore the maximum number of rows in the  #",
    " # data.  The maximum number of columns in thhe data is ten #",
    " # including the dependent distance.                        #",
    " #                                                          #",
    " #              Version 2.02 (November, 1996)               #",
    " ############################################################",
    "",
    " Date: 14/12/2026  Time: 15:00",
    "",
]

LOG_BOX = ["", "", " " + "#" * 61, " " + "#" * 61, " ##                    NEW KX ANALYSIS                      ##",
           " " + "#" * 61, " " + "#" * 61, ""]


class Stop(Exception):
    pass


class Run:
    """Console and run log as streams; a prompt leaves its line open."""

    def __init__(self, answers, files, scratch):
        self.answers = answers
        self.files = files
        self.scratch = scratch
        self.status = 0
        self.con = ""
        self.log = "\n".join(LOG_BOX) + "\n"

    def lines(self, where, lines, prompt=False):
        text = "\n".join(lines) + ("" if prompt else "\n")
        if where in ("console", "both"):
            self.con += text
        if where in ("log", "both"):
            self.log += text

    def prompt(self, text):
        """A layout "(/,A,$)": the leading line end closes an open prompt."""
        self.con += "\n" + text

    def pause(self, text):
        self.con += text
        self.answer()

    def answer(self):
        if not self.answers:
            raise RuntimeError("the answers ran out")
        return self.answers.pop(0)

    def first(self):
        a = self.answer()
        return a[0] if a else " "

    def integer(self, kept):
        """A free-form integer; '/' keeps the value, empty lines are skipped."""
        while True:
            a = self.answer().strip()
            if a == "":
                continue
            if a.startswith("/"):
                return kept
            return int(a.replace(",", " ").split()[0])

    def to_scratch(self, n):
        """A column of n values written to the scratch file; one that does not
        reach it ends the run with the error stop (its report on a line of
        its own, after the prompt)."""
        if not self.scratch.write(n):
            self.con += "\n" + SCRATCH_FAILURE + "\n"
            self.status = 2
            raise Stop

    def number(self):
        while True:
            a = self.answer().strip()
            if a == "":
                continue
            return read_real(a.replace(",", " ").split()[0])


def case_display(run, title, ndist, nvar, icase, X):
    lines = ["", " Data: " + title + "  # Dist:" + I(ndist, 5) + "  # Matrices:" + I(nvar, 3) + "  This Dist:" +
             I(icase, 5), " " + "=" * 75]
    items = ["    V" + I(j + 1, 2) + G(X[icase - 1][j], 12, 4) for j in range(nvar)]
    for at in range(0, nvar, 4):
        lines.append("".join(items[at:at + 4]))
    run.lines("both", lines)
    run.lines("both", [" " + "=" * 75])


def play(run):
    run.lines("both", BANNER)
    run.pause("Press <ENTER> to continue")
    run.lines("console", ["", " The data are assumed to be in an KX file with the standard",
                          " format.  If this file is not ready then quit this module and",
                          " prepare the data file.", "", " Continue (y/n)? "], prompt=True)
    if run.first() in "Nn":
        raise Stop
    while True:
        run.prompt(" Name of data file (with extension)? ")
        name = run.answer().rstrip(" ")
        run.prompt(" Are you sure (y/n)? ")
        if run.first() in "Nn":
            continue
        if len(name) > MAX_NAME:
            run.lines("console", ["", NAME_TOO_LONG, ""])
        elif name in run.files:
            break
        else:
            run.lines("console", ["", " Wrong file name!", ""])
        run.prompt(" Do you want to try again (y/n)? ")
        if run.first() in "Nn":
            raise Stop
    text = run.files[name].split("\n", 1)
    title = text[0].rstrip("\r")[:20].ljust(20)
    toks = text[1].replace(",", " ").split()
    ndist, nvar = int(toks[0]), int(toks[1])
    if ndist < 3 or ndist > 31125:
        run.con += "Too few or too many distances!\n"  # a stop with text, on the line of the prompt
        raise Stop
    if nvar < 2 or nvar > 10:
        run.con += "Too few or too many matrices!\n"
        raise Stop
    npoint = int(f32(f32(0.5 * f32(f32(math.sqrt(f32(f32(8.0 * ndist) + 1.0))) + 1.0)) + f32(1.0e-10)))
    run.prompt(" The number of distances corresponds to" + I(npoint, 4) + " points.  Is this okay (y/n)? ")
    if run.first() in "Nn":
        raise Stop
    ndist = npoint * (npoint - 1) // 2
    vals = [read_real(t) for t in toks[2:2 + ndist * nvar]]
    X = [vals[k * nvar:(k + 1) * nvar] for k in range(ndist)]

    icase = 1
    while True:
        case_display(run, title, ndist, nvar, icase, X)
        while True:
            run.prompt(" Look at another case (L), do a Regression (R) or Quit (Q)? ")
            a = run.first()
            if a in "Qq":
                raise Stop
            if a in "RrLl":
                break
        if a in "Rr":
            break
        while True:
            run.prompt(" Which case? ")
            icase = run.integer(icase)
            if 1 <= icase <= ndist:
                break

    idep, nx, jx = 0, 0, [0] * 10
    while True:
        run.scratch.afresh()
        while True:
            run.prompt(" Which variable holds dependent distances (1 - " + I(nvar, 2) + ")? ")
            idep = run.integer(idep)
            if 1 <= idep <= nvar:
                break
        run.to_scratch(ndist)
        while True:
            run.prompt(" How many regression variable matrices (1 - " + I(nvar - 1, 1) + ")? ")
            nx = ord(run.first()) - ord("0")
            if not 1 <= nx <= nvar - 1:
                continue
            if ndist - nx - 1 >= 1:
                break
            run.lines("console", ["", " Too few distances for so many matrices!"])
            run.pause("Press <ENTER> to continue")
        for i in range(1, nx + 1):
            while True:
                run.con += "   Variable for regression matrix" + I(i, 3) + "? "
                jx[i] = run.integer(jx[i])
                j = jx[i]
                if 1 <= j <= nvar and j not in jx[1:i] and j != idep:
                    break
                run.con += "Out or range or already chosen!\n"
            run.to_scratch(ndist)
        summary = ["", " The data variable" + I(idep, 3) + " holds the dependent matrix differences",
                   " and the variables that hold the distances this is regressed",
                   " against are: " + "".join(I(jx[i], 3) for i in range(1, nx + 1))]
        run.lines("console", summary)
        run.prompt(" Is this okay (y/n)? ")
        if run.first() not in "Nn":
            break
    run.lines("log", summary)
    Y = [round_trip(X[k][idep - 1]) for k in range(ndist)]
    Xc = [[round_trip(X[k][jx[i] - 1]) for i in range(1, nx + 1)] for k in range(ndist)]

    run.prompt(" Random number seed in range 1-30000? ")
    seed = run.number()
    if seed < 1 or seed > 30000:
        seed = 30000.0
    iseed = int(seed)
    while True:
        run.prompt(" How many randomizations? ")
        nrand = run.integer(0)
        if 1 <= nrand <= 16777216:
            break
    run.lines("log", ["", " Random number seed =" + I(iseed, 6) + "."])
    run.lines("console", ["", " You must now choose the SKIP factor for output.  For example,",
                          " SKIP = 1 means that all randomized test statistics will be",
                          " printed, SKIP = 10 means every 10th one will be printed, etc.", "",
                          " SKIP value (1-1000)? "], prompt=True)
    iskip = max(1, int(min(run.number(), 1000.0)))

    try:
        test = mantel(Xc, Y, nx, npoint, nrand, iskip, iseed)
    except Singular:
        run.con += "Singular matrix!\n"  # a stop with text, on the line of the SKIP prompt
        raise Stop
    for where, what in test:
        if where == "pause":
            run.pause(what)
        else:
            run.lines(where, what)
    raise Stop


def model(case):
    answers = open(os.path.join(case, "answers")).read().split("\n")
    if answers and answers[-1] == "":
        answers.pop()
    files = {}
    fdir = os.path.join(case, "files")
    for name in sorted(os.listdir(fdir)) if os.path.isdir(fdir) else []:
        files[name] = open(os.path.join(fdir, name), encoding="latin-1").read()
    run = Run(answers, files, Scratch(case))
    try:
        play(run)
    except Stop:
        pass
    return run.con, run.log, run.status


if __name__ == "__main__":
    case = sys.argv[1]
    con, log, status = model(case)
    if "--show" in sys.argv:
        sys.stdout.write(con)
        sys.stdout.write("\n===== KX.LOG =====\n")
        sys.stdout.write(log)
    else:
        open(os.path.join(case, "console"), "wb").write(crlf(con))
        open(os.path.join(case, "KX.LOG"), "wb").write(crlf(log))
        if status != 0:
            open(os.path.join(case, "exit"), "w").write("%d\n" % status)
