#!/usr/bin/env python3
"""An independent model of the time-series program, for expected transcripts.

It plays a whole run of the program in plain Python: the start-up and the
data-file intake, the choice of series and times, the settings, and the
menu of tests A to E, with the answers of a case read line by line.  Every
REAL operation is rounded to single precision through `struct` (the double
result of one +, -, x, / or square root on floats, rounded once, is the
correctly rounded single-precision result; a zero result is +0); sines and
cosines are taken in double of the single-precision angle and rounded once.
Every line is written field by field as its layout lays it out, without a
layout interpreter.  It shares no code with the program.

    kxts_model.py CASE_FOLDER

reads CASE_FOLDER/answers and the data file in CASE_FOLDER/files/, and
writes CASE_FOLDER/console and CASE_FOLDER/KX.LOG (CR LF line ends; the
date line holds DD/MM/YYYY and HH:MM, which the harness masks).

    kxts_model.py --stats TEST ...

prints the statistics of one series for the unit tests (see `main`).

Python compares a NaN unlike the program, so only series whose statistics
are all finite are modelled.
"""
import math
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import MAX_NAME, NAME_TOO_LONG  # noqa: E402
from kxref import Rand, add, div, fmt_e, fmt_f, mul, sub  # noqa: E402


# ---------------------------------------------------------------------------
# Single precision


def f32(x):
    """A number as a REAL: rounded to single precision, a zero is +0."""
    if math.isinf(x) or math.isnan(x):
        return x
    return struct.unpack("<f", struct.pack("<f", x))[0] + 0.0


def real_text(a):
    """A REAL as the error stop's report gives it: the shortest digits that
    read back as the same REAL, in fixed or exponent form, whichever is
    shorter (fixed on a tie); inf, -inf and -nan as the layouts print them."""
    if math.isnan(a):
        return "-nan"
    if math.isinf(a):
        return "inf" if a > 0 else "-inf"
    for digits in range(1, 10):
        e = "%.*e" % (digits - 1, a)
        if f32(float(e)) == a:
            break
    mantissa, exponent = e.split("e")
    if "." in mantissa:
        mantissa = mantissa.rstrip("0").rstrip(".")
    sci = mantissa + "e" + exponent[0] + exponent[1:].rjust(2, "0")
    fixed = ("%.*f" % (max(0, len(mantissa.lstrip("-").replace(".", "")) - 1 - int(exponent)), a))
    return fixed if len(fixed) <= len(sci) else sci


def sqrt(a):
    """The checked square root: a value carrying a minus sign stops the run
    with words that say what it is."""
    if not (a >= 0 and math.copysign(1, a) > 0):
        if math.isnan(a):
            what = "a value that is not a number"
        elif math.isinf(a):
            what = "minus infinity"
        elif a == 0:
            what = "-0"
        else:
            what = "a negative number (%s)" % real_text(a)
        raise ErrorStop("MA-01 Square root of " + what)
    return f32(math.sqrt(a))


def checked_variance(v, of):
    """A variance from sums: a finite one below zero (rounding) is 0; -inf
    and a not-a-number (sums beyond the largest REAL) stop the run with
    words that name whose variance it is."""
    if math.isfinite(v) and (v < 0 or math.copysign(1, v) < 0):
        return 0.0
    if math.isnan(v) or v == -math.inf:
        raise ErrorStop("MA-01 Variance of %s not finite: values too large for single precision [square root of %s]"
                        % (of, real_text(v)))
    return v


def r32(i):
    """INTEGER to REAL (the integers of the model are far below 2**24)."""
    return float(i)


def ifix(x):
    return int(x)


TOL = f32(1.0e-5)


# ---------------------------------------------------------------------------
# Fields


def fi(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def ff(v, w, d):
    return fmt_f(v, w, d)


def fe(v, w, d):
    return fmt_e(v, w, d)


def fg(v, w, d):
    """A G field: fixed form with four trailing blanks, or the E field."""
    if v == 0 and math.copysign(1, v) > 0:
        return ff(v, w - 4, d) + "    "
    r = abs(v) + 0.5 * 10.0 ** (-d)
    rs = f32(r)
    if r >= 0.1 and rs < 10.0 ** d:
        k = 0
        while rs >= 1:
            rs /= 10
            k += 1
        t = ff(v, w - 4, d - k)
        return "*" * w if "*" in t else t + "    "
    return fe(v, w, d)


# ---------------------------------------------------------------------------
# The console, the run log and the answers


class Ended(Exception):
    """The program has stopped."""


class ErrorStop(Ended):
    """The error stop: its report line (the code and the message) goes to
    the console, the routine lines after it are the program's own and are
    not modelled; the exit status is 2."""


class Session:
    def __init__(self, answers, files):
        self.answers = answers
        self.pos = 0
        self.files = files
        self.con = ""
        self.log = ""
        self.log_open = True

    # output -------------------------------------------------------------
    def c(self, text):
        self.con += text

    def l(self, text):
        if self.log_open:
            self.log += text

    def both(self, text):
        self.c(text)
        self.l(text)

    # input --------------------------------------------------------------
    def line(self):
        if self.pos >= len(self.answers):
            raise Ended("end of input")
        s = self.answers[self.pos]
        self.pos += 1
        return s

    def pause(self, text):
        self.c(text)
        if self.pos < len(self.answers):
            self.pos += 1

    def answer1(self):
        s = self.line()
        return s[0] if s else " "

    def number(self, old, kind):
        """A free-form read of one value; '/' or ',' keep the old one."""
        while True:
            s = self.line().strip()
            if s:
                break
        tok = s.replace(",", " , ").split()[0]
        if tok in ("/", ","):
            return old
        if tok.startswith("/"):
            return old
        if kind == "int":
            return int(tok)
        return f32(float(tok.replace("d", "e").replace("D", "e")))

    def stop(self):
        raise Ended("stop")


NL = "\n"


# ---------------------------------------------------------------------------
# Start-up and intake

BANNER = [
    " #############################################################",
    " #                           KXTS                            #",
    " #                                                           #",
    " # The KX program to out carry randomization tests on time   #",
    " # series with up to 5000 observations.  the tests available #",
    " # are:                                                      #",
    " #                                                           #",
    " # Tests on serial correlations and the von Neumann ratio,   #",
    " # Trend tests,                                              #",
    " # Periodogram analysis to test for cycles,                  #",
    " # Tests on times between events, and                        #",
    " # Tests using Stothers periodicity model.                   #",
    " #                                                           #",
    " # The data file should be in thhe standard KX format, with  #",
    " # up to 50,000 data values.                                 #",
    " #                                                           #",
    " #                                                           #",
    " #                  Version 2.13 (June, 2011)                #",
    " #############################################################",
]

MENU = [
    " #############################################################",
    " #                           MENU                            #",
    " #                                                           #",
    " #  (A) Tests on serial correlations and the von Neumann     #",
    " #      ratio                                                #",
    " #                                                           #",
    " #  (B) Trend tests                                          #",
    " #                                                           #",
    " #  (C) Periodogram analysis to test for cycles              #",
    " #                                                           #",
    " #  (D) Test on times between events                         #",
    " #                                                           #",
    " #  (E) Test using Stothers periodicity model                #",
    " #                                                           #",
    " #  (Q) Quit                                                 #",
    " #############################################################",
]

RULE61 = " " + "#" * 61


def read_data(text):
    lines = text.split("\n")
    title = lines[0].rstrip("\r")[:20].ljust(20)
    tokens = []
    k = 1
    while len(tokens) < 2:
        tokens += lines[k].replace(",", " ").split()
        k += 1
    ncase, nvar = int(tokens[0]), int(tokens[1])
    values = []
    for ln in lines[k:]:
        values += [f32(float(t)) for t in ln.replace(",", " ").split()]
    return title, ncase, nvar, values[: ncase * nvar]


def case_display(s, title, ncase, nvar, icase, x):
    t = NL + " Data: " + title + "  # Cases:" + fi(ncase, 4) + "  # Var:" + fi(nvar, 3)
    t += "  This case:" + fi(icase, 3) + NL + " " + "=" * 75 + NL
    for j in range(1, nvar + 1):
        t += "    V" + fi(j, 2) + fg(x[j - 1], 12, 4)
        if j % 4 == 0 or j == nvar:
            t += NL
    if nvar < 1:
        # The first group's blanks and V come before a field without a value.
        t += "    V" + NL
    s.both(t)
    s.both(" " + "=" * 75 + NL)


def intake(s):
    s.l(NL + NL + RULE61 + NL + RULE61 + NL + " ##" + " " * 20 + "NEW KX ANALYSIS" + " " * 22 + "##" + NL)
    s.l(RULE61 + NL + RULE61 + NL + NL)
    s.both(NL + NL.join(BANNER) + NL + NL + " Date: DD/MM/YYYY  Time: HH:MM" + NL + NL)
    s.pause("Press <ENTER> to continue")
    s.c(NL + " The data are assumed to be in an KX file with the standard" + NL
        + " format.  If the file is not ready then quit this module and" + NL
        + " prepare the data file." + NL + NL + " Continue (y/n)? ")
    if s.answer1() in "Nn":
        s.stop()
    while True:
        s.c(NL + " Name of data file (with the extension)? ")
        name = s.line().rstrip(" ")
        s.c(NL + " Are you sure (y/n)? ")
        if s.answer1() in "Nn":
            continue
        if len(name) > MAX_NAME:
            s.c(NL + NAME_TOO_LONG + NL)
        elif name in s.files:
            break
        else:
            s.c(NL + " Wrong file name!" + NL)
        s.c(NL + " Try again (y/n)? ")
        if s.answer1() in "Nn":
            s.stop()
    title, ncase, nvar, data = read_data(s.files[name])
    if ncase < 2 or ncase > 5000:
        s.pause("Number of cases outside range 2 to 5000!")
        s.stop()
    icase = 1
    while True:
        case_display(s, title, ncase, nvar, icase, data[(icase - 1) * nvar: icase * nvar])
        while True:
            s.c(NL + " Look at another case (L), choose an" + " analysis (A) or quit (Q)? ")
            a = s.answer1()
            if a in "Ll":
                break
            if a in "Aa":
                return ncase, nvar, data
            if a in "Qq":
                s.stop()
        while True:
            s.c(NL + " Which case? ")
            icase = s.number(icase, "int")
            if 1 <= icase <= ncase:
                break


SERIES_PROMPT = (NL + " The variable that holds the time series values or the 0-1" + NL
                 + " values indicating the absence or presence of an event must" + NL
                 + " now be chosen.  (This is NOT the variable for observation" + NL
                 + " times.)" + NL + NL + " Which variable is this? ")


def setup(s, ncase, nvar, data):
    if nvar < 1:
        s.c(NL + " The data file has no variables!" + NL + NL)
        s.pause("Press <ENTER> to continue")
        s.stop()
    while True:
        s.c(NL + " Is the time series equally spaced (y/n)? ")
        a = s.answer1()
        if a in "Yy":
            iequal = 1
            break
        if a in "Nn":
            iequal = 0
            break
    ivar = itime = 0
    if iequal == 1:
        s.both(NL + " Observations times are assumed to be 1, 2, ..." + NL)
        while True:
            s.c(SERIES_PROMPT)
            ivar = s.number(ivar, "int")
            if 1 <= ivar <= nvar:
                break
        s.l(NL + " Time series is variable" + fi(ivar, 3) + NL)
    else:
        while True:
            s.c(SERIES_PROMPT)
            ivar = s.number(ivar, "int")
            if 1 <= ivar <= nvar:
                break
        while True:
            s.c(NL + " Which variable holds observation times? ")
            itime = s.number(itime, "int")
            if 1 <= itime <= nvar:
                break
        s.l(NL + " Observation times is variable" + fi(itime, 3) + NL)
        s.l(NL + " Time series is variable" + fi(ivar, 3) + NL)
    x = [data[i * nvar + ivar - 1] for i in range(ncase)]
    t = [float(i + 1) if iequal == 1 else data[i * nvar + itime - 1] for i in range(ncase)]

    while True:
        s.c(NL + " Number of randomizations required? ")
        nrand = s.number(0, "int")
        if 1 <= nrand <= 16777216:
            break
    s.c(NL + " You must define the SKIP factor.  For example, SKIP = 1 means" + NL
        + " print for every randomization; SKIP = 10 means print every" + NL
        + " tenth result, etc." + NL + NL + " Value of SKIP (1-1000)? ")
    skip = s.number(0.0, "real")
    iskip = max(1, int(min(skip, 1000.0)))
    s.c(NL + " Random number seed (1-30000)? ")
    seed = s.number(0.0, "real")
    if seed < 1.0 or seed > 30000.0:
        seed = 30000.0
    iseed = int(add(seed, 0.5))
    s.l(NL + " Number of Randomizations =" + fi(nrand, 6) + ", SKIP factor =" + fi(iskip, 5) + NL
        + " Random Number Seed =" + fi(iseed, 6) + NL)
    return x, t, iequal, nrand, iskip, Rand(iseed)


def refusal(s, message, pause_text="Press <ENTER> to continue"):
    s.both(NL + message + NL + NL)
    s.pause(pause_text)


def pct(count, nrand):
    return div(mul(count, 100.0), r32(nrand))


def permute(gen, x, n):
    """PERMUT on the first n values, continuing from their present order."""
    for k in range(n, 1, -1):
        j = int(mul(gen.draw(), r32(k))) + 1
        if j > k:
            j = k
        x[k - 1], x[j - 1] = x[j - 1], x[k - 1]


# ---------------------------------------------------------------------------
# Interpolation


class Flags:
    interp = False
    stoth = False


def interp_series(t, x1, n):
    """The interpolated series, or None when a time has no bracket."""
    dt = div(sub(t[n - 1], t[0]), r32(n - 1))
    x = [0.0] * n
    x[0] = x1[0]
    k = 1
    for i in range(2, n):
        ti = add(t[0], mul(r32(i - 1), dt))
        j = None
        for jj in range(k, n):
            if t[jj - 1] <= ti and t[jj] >= ti:
                j = jj
                break
        if j is None:
            return None
        x[i - 1] = add(x1[j - 1], div(mul(sub(x1[j], x1[j - 1]), sub(ti, t[j - 1])), sub(t[j], t[j - 1])))
        k = j
    x[n - 1] = x1[n - 1]
    return x


def has_equal_bracket(t, n):
    dt = div(sub(t[n - 1], t[0]), r32(n - 1))
    k = 1
    for i in range(2, n):
        ti = add(t[0], mul(r32(i - 1), dt))
        for jj in range(k, n):
            if t[jj - 1] <= ti and t[jj] >= ti:
                if t[jj] == t[jj - 1]:
                    return True
                k = jj
                break
        else:
            return False
    return False


def interp(s, t, x1, n, flags):
    x = interp_series(t, x1, n)
    if x is None:
        s.pause("Error in interpolation!  Press <ENTER> to quit.")
        s.stop()
    if not flags.interp:
        text = NL + " INTERPOLATED DATA" + NL + "    Time    Value" * 4 + NL + (" " + "=" * 16) * 4 + NL
        for i in range(1, n + 1):
            text += fi(i, 8) + ff(x[i - 1], 9, 4)
            if i % 4 == 0 or i == n:
                text += NL
        s.both(text)
        s.pause("Press <ENTER> to continue")
        flags.interp = True
    return x


def standardize(x, n):
    tot = 0.0
    for i in range(n):
        tot = add(tot, x[i])
    mean = div(tot, r32(n))
    ss = 0.0
    for i in range(n):
        x[i] = sub(x[i], mean)
        ss = add(ss, mul(x[i], x[i]))
    sd = sqrt(checked_variance(div(ss, r32(n)), "the series"))
    for i in range(n):
        x[i] = div(x[i], sd)


def interval_line(s, t, n):
    dt = div(sub(t[n - 1], t[0]), r32(n - 1))
    s.both(NL + " The series is interpolated to produce equally-spaced values" + NL
           + " with a time interval between them of" + ff(dt, 10, 4) + NL)


# ---------------------------------------------------------------------------
# Test A


def rsstat(x, n, istd):
    if istd:
        standardize(x, n)
    rs = []
    for k in range(1, 11):
        if n <= k:
            rs.append(0.0)
            continue
        acc = 0.0
        for i in range(n - k):
            acc = add(acc, mul(x[i], x[i + k]))
        rs.append(div(acc, r32(n - k)))
    acc = 0.0
    for i in range(1, n):
        d = sub(x[i], x[i - 1])
        acc = add(acc, mul(d, d))
    return rs, div(acc, r32(n))


def test_a(s, x, t, n, nrand, iequal, iskip, gen, flags):
    if all(v == x[0] for v in x[:n]):
        return refusal(s, " A constant series cannot be tested!")
    if iequal != 1 and has_equal_bracket(t, n):
        return refusal(s, " Equal observation times cannot be interpolated!")
    w = list(x[:n])
    if iequal == 1:
        rs, vn = rsstat(w, n, 1)
    else:
        interval_line(s, t, n)
        xi = interp(s, t, w, n, flags)
        if all(v == xi[0] for v in xi):
            return refusal(s, " A constant series cannot be tested!")
        rs, vn = rsstat(xi, n, 1)
    s.both(NL + " FIRST 10 SERIAL CORRELATIONS" + NL + "".join(ff(r, 8, 3) for r in rs) + NL + NL
           + " Von Neumann ratio =" + ff(vn, 8, 3) + NL + NL)
    s.pause("Press <ENTER> to continue")
    sig = [[1.0, 1.0, 1.0] for _ in range(10)]
    sigvn = [1.0, 1.0, 1.0]
    s.both(NL + "          ------------------ Serial Correlations -----------" + "------    VN" + NL
           + "  Rand    R1    R2    R3    R4    R5    R6    R7    R8    R9" + "   R10 ratio" + NL
           + " " + "=" * 71 + NL)
    for irand in range(2, nrand + 1):
        permute(gen, w, n)
        if iequal == 1:
            rs1, vn1 = rsstat(w, n, 0)
        else:
            xi = interp(s, t, w, n, flags)
            rs1, vn1 = rsstat(xi, n, 1)
        if irand % iskip == 0:
            s.both(fi(irand, 6) + "".join(ff(r, 6, 2) for r in rs1) + ff(vn1, 6, 2) + NL)
        if vn1 < add(vn, TOL):
            sigvn[0] += 1
        if vn1 > sub(vn, TOL):
            sigvn[1] += 1
        if abs(sub(vn1, 2.0)) > sub(abs(sub(vn, 2.0)), TOL):
            sigvn[2] += 1
        for k in range(10):
            if rs1[k] < add(rs[k], TOL):
                sig[k][0] += 1
            if rs1[k] > sub(rs[k], TOL):
                sig[k][1] += 1
            if abs(rs1[k]) > sub(abs(rs[k]), TOL):
                sig[k][2] += 1
    text = (NL + " OBSERVED % POINTS FOR SERIAL CORRELATIONS AND THE VON NEUMANN" + " RATIO" + NL
            + "     Order     Lower     Upper  Two-tail" + NL + " " + "=" * 39 + NL)
    for k in range(10):
        text += fi(k + 1, 10) + "".join(ff(pct(c, nrand), 10, 2) for c in sig[k]) + NL
    text += NL + "  VN-ratio" + "".join(ff(pct(c, nrand), 10, 2) for c in sigvn) + NL + NL
    s.both(text)
    s.pause("Press <ENTER> to continue")


# ---------------------------------------------------------------------------
# Test B


class TrendKeep:
    pass


def trend1(t, x, n, irand, keep, s=None):
    if irand <= 1:
        tsum = 0.0
        for i in range(n):
            tsum = add(tsum, t[i])
        keep.tbar = div(tsum, r32(n))
        srt = sorted(x[:n])
        m = n // 2
        xmed = srt[m]
        if n % 2 == 0:
            xmed = mul(add(srt[m - 1], srt[m]), 0.5)
        keep.xmed = xmed
        tot = 0.0
        stt = 0.0
        for i in range(n):
            x[i] = sub(x[i], xmed)
            tot = add(tot, x[i])
            d = sub(t[i], keep.tbar)
            stt = add(stt, mul(d, d))
        keep.stt = stt
        keep.mean = div(tot, r32(n))
    ts = [0.0, 1.0 if x[0] != 0 else 0.0, 1.0, mul(x[0], t[0])]
    d1 = 0.0
    for i in range(1, n):
        d = sub(x[i], x[i - 1])
        if x[i] > x[i - 1]:
            ts[0] += 1
        if (x[i] > 0 and x[i - 1] <= 0) or (x[i] < 0 and x[i - 1] >= 0):
            ts[1] += 1
        if d1 == 0:
            d1 = d
        if mul(d, d1) < 0:
            ts[2] += 1
            d1 = d
        ts[3] = add(ts[3], mul(x[i], t[i]))
    ts[3] = div(sub(ts[3], mul(mul(r32(n), keep.mean), keep.tbar)), keep.stt)
    if irand <= 1 and s is not None:
        s.both(NL + " Number of positive differences (T1) =" + fi(ifix(ts[0]), 5) + NL
               + " Median =" + ff(keep.xmed, 10, 3) + ": Runs above and below the median (T2) ="
               + fi(ifix(ts[1]), 5) + NL + " Runs up and down (T3) =" + fi(ifix(ts[2]), 5) + NL
               + " Regression coefficient (T4) =" + ff(ts[3], 12, 5) + NL + NL)
        s.pause("Press <ENTER> to continue")
    return ts


TREND_BOX = [
    " #############################################################",
    " # Tests for trend in a time series.  The test statistics    #",
    " # used are:                                                 #",
    " #                                                           #",
    " # (1) the number of positive differences, T1                #",
    " #                                                           #",
    " # (2) the number of runs above and below the median, T2     #",
    " #                                                           #",
    " # (3) the number of runs up and down, T3                    #",
    " #                                                           #",
    " # (4) the regression coefficient of the series against time #",
    " #     time, T4                                              #",
    " #############################################################",
]


def test_b(s, x, t, n, nrand, iskip, gen):
    if all(v == t[0] for v in t[:n]):
        return refusal(s, " Observation times are all equal!")
    s.both(NL + NL.join(TREND_BOX) + NL + NL)
    s.pause("Press <ENTER> to continue")
    x1 = list(x[:n])
    keep = TrendKeep()
    ts0 = trend1(t, x1, n, 1, keep, s)
    c1 = [1.0] * 4
    c2 = [1.0] * 4
    c3 = 1.0
    s.both(NL + " Irand          T1          T2          T3          T4" + NL + " " + "=" * 53 + NL)
    for irand in range(2, nrand + 1):
        permute(gen, x1, n)
        ts = trend1(t, x1, n, irand, keep)
        if irand % iskip == 0:
            s.both(fi(irand, 6) + "".join(fe(v, 12, 3) for v in ts) + NL)
        for j in range(4):
            if ts[j] < add(ts0[j], TOL):
                c1[j] += 1
            if ts[j] > sub(ts0[j], TOL):
                c2[j] += 1
        if abs(ts[3]) > sub(abs(ts0[3]), TOL):
            c3 += 1
    s.both(NL + " OBSERVED PERCENTAGE POINTS" + NL + " p1 = lower tail, p2 = upper tail, p3 = two tail" + NL
           + "                       Above &" + NL + "            Positive     below   Runs up   Regress" + NL
           + "               diffs    median    & down      coef" + NL
           + " =================================================" + NL
           + "        p1" + "".join(ff(pct(c, nrand), 10, 2) for c in c1) + NL
           + "        p2" + "".join(ff(pct(c, nrand), 10, 2) for c in c2) + NL
           + "        p3" + " " * 30 + ff(pct(c3, nrand), 10, 2) + NL + NL)
    s.pause("Press <ENTER> to continue")


# ---------------------------------------------------------------------------
# Test C


def period(x, n, istd):
    if istd:
        standardize(x, n)
    m = n // 2
    m1 = m - 1
    c = div(f32(6.2831855), r32(n))
    a = [0.0] * (m + 1)
    b = [0.0] * (m + 1)
    for i in range(1, n + 1):
        ci = mul(r32(i), c)
        for k in range(1, m1 + 1):
            ang = mul(ci, r32(k))
            a[k] = add(a[k], mul(x[i - 1], f32(math.cos(ang))))
            b[k] = add(b[k], mul(x[i - 1], f32(math.sin(ang))))
        a[m] = add(a[m], -x[i - 1] if i % 2 == 1 else x[i - 1])
    p = [0.0] * (m + 1)
    sz = [0.0] * (m + 1)
    for k in range(1, m1 + 1):
        s2 = div(add(mul(a[k], a[k]), mul(b[k], b[k])), r32(m * m))
        p[k] = mul(s2, 0.5)
        sz[k] = s2 if k == 1 else add(sz[k - 1], s2)
    p[m] = div(mul(a[m], a[m]), r32(n * n))
    ks = 0.0
    for k in range(1, m1 + 1):
        u = div(sz[k], sz[m1])
        d = abs(sub(div(r32(k), r32(m1)), u))
        if d > ks:
            ks = d
    return p[1:], ks


PANAL_BOX = [
    " ############################################################",
    " # Test for cycles in a time series by a periodogram        #",
    " # analysis.  The test statistics used are the periodogram  #",
    " # ordinates, scaled to sum to one, and the Kolmogorov-     #",
    " # Smirnov overall test for periodicity.                    #",
    " #                                                          #",
    " # THIS OPTION WILL TAKE A LONG TIME TO COMPLETE ON A LONG  #",
    " # SERIES!                                                  #",
    " ############################################################",
]


def three_a_line(s, m, entry):
    """A table of m entries: three a line on the console, one on the log."""
    for k in range(1, m + 1):
        e = entry(k)
        s.c(e)
        s.l(e + NL)
        if k % 3 == 0:
            s.c(" " + NL)
        if k % 60 == 0:
            s.pause("Press <ENTER> to continue")


def test_c(s, x, t, n, nrand, iequal, iskip, gen, flags):
    if n > 1001:
        return refusal(s, " Series longer than 1001 values cannot be analysed!")
    n1 = n - n % 2
    if all(v == x[0] for v in x[:n1]):
        return refusal(s, " A constant series cannot be tested!")
    if iequal != 1 and has_equal_bracket(t, n1):
        return refusal(s, " Equal observation times cannot be interpolated!")
    s.both(NL + NL.join(PANAL_BOX) + NL + NL)
    s.c(" Continue (y/n)? ")
    if s.answer1() in "Nn":
        s.stop()
    w = list(x[:n1])
    if n % 2 == 1:
        s.both(NL + " Last observation dropped to make even series" + NL + NL)
        s.pause("Press <ENTER> to continue")
    m = n1 // 2
    if iequal == 1:
        p, ks = period(w, n1, 1)
    else:
        interval_line(s, t, n1)
        xi = interp(s, t, w, n1, flags)
        if all(v == xi[0] for v in xi):
            return refusal(s, " A constant series cannot be tested!")
        p, ks = period(xi, n1, 1)
    sigks = 1.0
    sigp = [1.0] * m
    wk = [div(mul(r32(k), f32(6.28319)), r32(n1)) for k in range(1, m + 1)]
    cyc = [div(r32(n1), r32(k)) for k in range(1, m + 1)]
    s.c(NL + " Estimates of Periodogram Proportions" + NL + "    k   w(k)  Cycle   p(k)" * 3 + NL
        + " =========================" * 3 + NL)
    s.l(NL + " Estimates of Periodogram Proportions" + NL + "    k   w(k)  Cycle   p(k)" + NL
        + " =========================" + NL)
    three_a_line(s, m, lambda k: fi(k, 5) + ff(wk[k - 1], 7, 3) + ff(cyc[k - 1], 7, 1) + ff(p[k - 1], 7, 4))
    s.both(NL + " Kolmogorov-Smirnov statistic =" + ff(ks, 10, 4) + NL + NL)
    s.pause("Press <ENTER> to continue")
    s.both(NL + " Irand   KS-stat" + NL + " " + "=" * 15 + NL)
    for irand in range(2, nrand + 1):
        permute(gen, w, n1)
        if iequal == 1:
            p1, ks1 = period(w, n1, 0)
        else:
            xi = interp(s, t, w, n1, flags)
            p1, ks1 = period(xi, n1, 1)
        if irand % iskip == 0:
            s.both(fi(irand, 6) + ff(ks1, 10, 3) + NL)
        if ks1 > sub(ks, TOL):
            sigks += 1
        for k in range(m):
            if p1[k] > sub(p[k], TOL):
                sigp[k] += 1
    sigp = [pct(c, nrand) for c in sigp]
    sigks = pct(sigks, nrand)
    s.c(NL + "    k   w(k)  Cycle  % Sig" * 3 + NL + " =========================" * 3 + NL)
    s.l(NL + "    k   w(k)  Cycle  % Sig" + NL + " =========================" + NL)
    three_a_line(s, m, lambda k: fi(k, 5) + ff(wk[k - 1], 7, 3) + ff(cyc[k - 1], 7, 1) + ff(sigp[k - 1], 7, 2))
    s.both(NL + " % significance level for Kolmogorov-Smirnov test =" + ff(sigks, 7, 2) + NL + NL)
    s.pause("Press <ENTER> to continue")


# ---------------------------------------------------------------------------
# Test D


def order(t, e, n):
    times = [t[i] for i in range(n) if e[i] != 0]
    ng = len(times) - 1
    gaps = []
    tot = 0.0
    sq = 0.0
    for i in range(ng):
        g = sub(times[i + 1], times[i])
        gaps.append(g)
        tot = add(tot, g)
        sq = add(sq, mul(g, g))
    gaps.sort()
    gm = div(tot, r32(ng))
    var = div(sub(sq, div(mul(tot, tot), r32(ng))), r32(ng - 1))
    gsd = sqrt(checked_variance(var, "the times between events"))
    return gaps, gm, gsd


INTVLS_BOX = [
    " ############################################################",
    " # Test for cycles in the times of m events where these     #",
    " # events are constrained to occur at m out of n particular #",
    " # times.  The test statistics used are based on times      #",
    " # between events.  The full distribution of these is       #",
    " # considered, and the mean and variance.                   #",
    " ############################################################",
]


def test_d(s, x, t, n, nrand, iskip, gen):
    s.both(NL + NL.join(INTVLS_BOX) + NL + NL)
    s.pause("Press <ENTER> to continue")
    e = list(x[:n])
    nev = 0
    for v in e:
        if v != 0 and v != 1:
            return refusal(s, " Variable being analysed must be 0 or 1!")
        if v == 1:
            nev += 1
    if nev < 3:
        return refusal(s, " At least 3 events are needed!")
    ordo, gm, gsd = order(t, e, n)
    ng = nev - 1
    s.both(NL + " Number of events =" + fi(nev, 3) + NL + NL
           + " ORDER STATISTICS FOR THE TIME BETWEEN EVENTS WITH OBSERVED" + " SERIES" + NL)
    for i in range(1, ng + 1):
        en = fi(i, 4) + ff(ordo[i - 1], 9, 3)
        s.c(en)
        s.l(en + NL)
        if i % 6 == 0:
            s.c(" " + NL)
        if i % 120 == 0:
            s.pause("Press <ENTER> to continue")
    s.both(NL + " Mean time between events =" + ff(gm, 9, 4) + NL + " SD of time between events =" + ff(gsd, 9, 4)
           + NL + NL)
    s.pause("Press <ENTER> to continue")
    sigm = [1.0, 1.0]
    sigsd = [1.0, 1.0]
    sigord = [[1.0, 1.0] for _ in range(ng)]
    s.both(NL + "       Time Between Events" + NL + " Irand      Mean        SD" + NL + " " + "=" * 25 + NL)
    for irand in range(2, nrand + 1):
        permute(gen, e, n)
        o1, gm1, gsd1 = order(t, e, n)
        if irand % iskip == 0:
            s.both(fi(irand, 6) + ff(gm1, 10, 4) + ff(gsd1, 10, 4) + NL)
        if gsd1 < add(gsd, TOL):
            sigsd[0] += 1
        if gsd1 > sub(gsd, TOL):
            sigsd[1] += 1
        if gm1 < add(gm, TOL):
            sigm[0] += 1
        if gm1 > sub(gm, TOL):
            sigm[1] += 1
        for i in range(ng):
            if o1[i] < add(ordo[i], TOL):
                sigord[i][0] += 1
            if o1[i] > sub(ordo[i], TOL):
                sigord[i][1] += 1
    sigm = [pct(c, nrand) for c in sigm]
    sigsd = [pct(c, nrand) for c in sigsd]
    sigord = [[pct(c, nrand) for c in p] for p in sigord]
    s.c(NL + "   Order    Obs.   Lower   Upper" * 2 + NL + "   stat.   value  tail %  tail %" * 2 + NL
        + (" " + "=" * 31) * 2 + NL)
    s.l(NL + "   Order    Obs.   Lower   Upper" + NL + "   stat.   value  tail %  tail %" + NL + " " + "=" * 31 + NL)
    for i in range(1, ng + 1):
        en = fi(i, 8) + ff(ordo[i - 1], 8, 3) + ff(sigord[i - 1][0], 8, 2) + ff(sigord[i - 1][1], 8, 2)
        s.c(en)
        s.l(en + NL)
        if i % 2 == 0:
            s.c(" " + NL)
        if i % 30 == 0:
            s.pause("Press <ENTER> to continue")
    s.both(NL + "                                       Lower   Upper" + NL
           + "                            Observed  tail %  tail %" + NL + " " + "=" * 52 + NL
           + "  Mean time between events  " + ff(gm, 8, 3) + ff(sigm[0], 8, 2) + ff(sigm[1], 8, 2) + NL
           + " SD of time between events  " + ff(gsd, 8, 3) + ff(sigsd[0], 8, 2) + ff(sigsd[1], 8, 2) + NL + NL)
    s.pause("Press <ENTER> to continue")


# ---------------------------------------------------------------------------
# Test E


def stoth1(x, t, n, l1, l2, s, flags):
    show = s is not None and not flags.stoth
    if show:
        s.both(NL + " STANDARD DEVIATIONS FOR TRIAL PERIODS AND STARTING TIMES" + NL + "    Period  Starting" + NL
               + "       (P) time (T0)        SD" + NL + " =============================" + NL)
    sd = []
    for p in range(l1, l2 + 1):
        fp = r32(p)
        best = None
        for t0 in range(p):
            acc = 0.0
            for i in range(n):
                if x[i] == 1:
                    d = f32(math.fmod(sub(t[i], r32(t0)), fp))
                    if d >= sub(fp, d):
                        d = sub(fp, d)
                    acc = add(acc, mul(d, d))
            dev = sqrt(div(acc, r32(n)))
            if best is None or dev < best:
                best = dev
            if show:
                s.both(fi(p, 10) + fi(t0, 10) + ff(dev, 10, 2) + NL)
        sd.append(best)
    if show:
        flags.stoth = True
        text = NL + " STANDARD DEVIATIONS FOR BEST FITS TO REAL DATA" + NL + "   Cycle     SD" * 5 + NL + "=" * 75 + NL
        for k in range(len(sd)):
            text += fi(l1 + k, 8) + ff(sd[k], 7, 1)
            if (k + 1) % 5 == 0 or k + 1 == len(sd):
                text += NL
        s.both(text)
        s.pause("Press <ENTER> to continue")
    return sd


STOTH_BOX = [
    " #############################################################",
    " # Stothers test for whether the times of events are regular #",
    " # within a stated period where the possible event times are #",
    " # those in the input series.  For example if the input data #",
    " # are (T(1),E(1)),(T(2),E(2)),...,(T(N),E(N)) where T(1) to #",
    " # T(N) are possible event times and E(I) = 0 for no event   #",
    " # 1 for an event then the test sees whether there is        #",
    " # evidence for a cycle given that events can only occur at  #",
    " # times T(1) to T(N).  Note that only integer cycle lengths #",
    " # are allowed.                                              #",
    " #############################################################",
]


def test_e(s, x, t, n, nrand, iskip, gen, flags):
    s.both(NL + NL.join(STOTH_BOX) + NL + NL)
    s.pause("Press <ENTER> to Continue")
    nev = 0
    for v in x[:n]:
        if v == 1:
            nev += 1
        elif v != 0:
            return refusal(s, " Series to be analyzed must be 0 or 1!", "Press <ENTER> to Return to Menu")
    text = NL + " Number of Events =" + fi(nev, 5) + NL + NL + " Possible Event Times" + NL
    for i in range(1, n + 1):
        text += ff(t[i - 1], 7, 1)
        if i % 10 == 0 or i == n:
            text += NL
    s.both(text)
    s.pause("Press <ENTER> to continue")
    half = mul(t[n - 1], 0.5)
    if half < 2.0:
        return refusal(s, " Last possible time too small for a cycle length of 2!", "Press <ENTER> to Return to Menu")

    def msg(m):
        s.c(NL + m + NL + NL)
        s.pause("Press <ENTER> to continue")

    l1 = l2 = 0
    while True:
        s.c(NL + " 1st trial cycle length (integer)? ")
        l1 = int(add(s.number(0.0, "real"), 0.5))
        if l1 < 2:
            msg(" Must be 2 or more!")
            continue
        if r32(l1) > half:
            msg(" Must not be more than half maximum time!")
            continue
        while True:
            s.c(NL + " Last trial cycle length (integer)? ")
            l2 = int(add(s.number(0.0, "real"), 0.5))
            if l2 < l1:
                msg(" Must not be less than 1st cycle length!")
                continue
            if r32(l2) > half:
                msg(" Must not be more than half maximum time!")
                continue
            break
        if l2 - l1 + 1 > 100:
            msg(" More than 100 cycle lengths not allowed!")
            continue
        break
    ncyc = l2 - l1 + 1
    sd0 = stoth1(x, t, n, l1, l2, s, flags)
    low = list(sd0)
    high = list(sd0)
    tot = list(sd0)
    ss = [mul(v, v) for v in sd0]
    p = [1.0] * ncyc
    npr = min(ncyc, 14)
    s.both(NL + " RANDOMIZATIONS, WITH UP TO 14 FITTED STANDARD DEVIATIONS" + NL + "          Cycle lengths " + NL
           + " Rand" + "".join(fi(l1 + k, 5) for k in range(npr)) + NL)
    s.both(" " + "=" * 75 + NL)
    rx = list(x[:n])
    for irand in range(2, nrand + 1):
        permute(gen, rx, n)
        sd = stoth1(rx, t, n, l1, l2, None, flags)
        if irand % iskip == 0:
            s.both(fi(irand, 5) + "".join(ff(v, 5, 1) for v in sd[:npr]) + NL)
        for i in range(ncyc):
            if sd[i] < low[i]:
                low[i] = sd[i]
            if sd[i] > high[i]:
                high[i] = sd[i]
            tot[i] = add(tot[i], sd[i])
            ss[i] = add(ss[i], mul(sd[i], sd[i]))
            if sd[i] < add(sd0[i], TOL):
                p[i] += 1
    s.both(NL + " SUMMARY OF RESULTS WITH GOODNESS OF FIT MEASURED BY THE" + NL
           + " STANDARD DEVIATION OF OBSERVED-EXPECTED EVENT TIMES" + NL + NL
           + "            Goodness   ----------- Randomization -----------" + " % Signif." + NL
           + "    Period    of fit      Mean        SD   Minimum   Maximum" + "     level" + NL + "=" * 70 + NL)
    fn = r32(nrand)
    for i in range(1, ncyc + 1):
        pc = pct(p[i - 1], nrand)
        mean = div(tot[i - 1], fn)
        if nrand == 1:
            sdf = 0.0
        else:
            var = div(sub(ss[i - 1], div(mul(tot[i - 1], tot[i - 1]), fn)), sub(fn, 1.0))
            sdf = sqrt(checked_variance(var, "the randomized fits of period %d" % (l1 + i - 1)))
        s.both(fi(l1 + i - 1, 10) + "".join(ff(v, 10, 2) for v in (sd0[i - 1], mean, sdf, low[i - 1], high[i - 1], pc))
               + NL)
        if i == 15 or i == ncyc or (i > 15 and (i - 15) % 20 == 0):
            s.pause("Press <ENTER> to continue")


# ---------------------------------------------------------------------------
# A whole run


def run(answers, files):
    s = Session(answers, files)
    flags = Flags()
    try:
        ncase, nvar, data = intake(s)
        x, t, iequal, nrand, iskip, gen = setup(s, ncase, nvar, data)
        while True:
            s.c(NL + NL.join(MENU) + NL + NL + "                  Choice (A,B,C,D,E, or Q)? ")
            a = s.answer1()
            if a in "Aa":
                test_a(s, x, t, ncase, nrand, iequal, iskip, gen, flags)
            elif a in "Bb":
                test_b(s, x, t, ncase, nrand, iskip, gen)
            elif a in "Cc":
                test_c(s, x, t, ncase, nrand, iequal, iskip, gen, flags)
            elif a in "Dd":
                test_d(s, x, t, ncase, nrand, iskip, gen)
            elif a in "Ee":
                test_e(s, x, t, ncase, nrand, iskip, gen, flags)
            elif a in "Qq":
                s.log_open = False
                s.stop()
    except ErrorStop as e:
        s.c(("" if s.con.endswith(NL) or not s.con else NL) + "*ERR* " + str(e) + NL)
        return s.con, s.log, 2
    except Ended as e:
        if s.pos < len(s.answers) or str(e) != "stop":
            print("note: the run ended by %s with %d answers unread" % (e, len(s.answers) - s.pos), file=sys.stderr)
    return s.con, s.log, 0


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


def model_case(folder):
    with open(os.path.join(folder, "answers")) as f:
        answers = f.read().split("\n")
    if answers and answers[-1] == "":
        answers.pop()
    files = {}
    fdir = os.path.join(folder, "files")
    if os.path.isdir(fdir):
        for name in os.listdir(fdir):
            with open(os.path.join(fdir, name)) as f:
                files[name] = f.read()
    con, log, status = run(answers, files)
    with open(os.path.join(folder, "console"), "wb") as f:
        f.write(crlf(con))
    with open(os.path.join(folder, "KX.LOG"), "wb") as f:
        f.write(crlf(log))
    if status != 0:
        with open(os.path.join(folder, "exit"), "w") as f:
            f.write("%d\n" % status)


def main():
    if sys.argv[1] != "--stats":
        for folder in sys.argv[1:]:
            model_case(folder)
        return
    # --stats serial|trend|period|gaps|stothers VALUES... [options]
    what = sys.argv[2]
    vals = [f32(float(v)) for v in sys.argv[3].split(",")]
    if what == "serial":
        rs, vn = rsstat(list(vals), len(vals), 1)
        print("RS", ["%.9g" % r for r in rs], "VN %.9g" % vn)
    elif what == "trend":
        times = [f32(float(v)) for v in sys.argv[4].split(",")] if len(sys.argv) > 4 else [float(i + 1) for i in range(len(vals))]
        ts = trend1(times, list(vals), len(vals), 1, TrendKeep())
        print("TS", ["%.9g" % v for v in ts])
    elif what == "period":
        p, ks = period(list(vals), len(vals), 1)
        print("P", ["%.9g" % v for v in p], "KS %.9g" % ks, "sum %.9g" % math.fsum(p))
    elif what == "gaps":
        times = [f32(float(v)) for v in sys.argv[4].split(",")]
        g, gm, gsd = order(times, vals, len(vals))
        print("ORD", ["%.9g" % v for v in g], "GAPM %.9g" % gm, "GAPSD %.9g" % gsd)
    elif what == "stothers":
        times = [f32(float(v)) for v in sys.argv[4].split(",")]
        l1, l2 = int(sys.argv[5]), int(sys.argv[6])
        sd = stoth1(vals, times, len(vals), l1, l2, None, Flags())
        print("SD", ["%.9g" % v for v in sd])


if __name__ == "__main__":
    main()
