#!/usr/bin/python3
"""An independent model of KXSpace, for expected transcripts.

It writes the console output and the run log of a run that goes straight
through the dialogue (no refused answers), from the layouts of the program
written out line by line here, with the test's arithmetic done apart from
the program:

- Mead test: block totals, sums of squares, quarter totals and QBAR, every
  REAL operation rounded to single precision through `kxref.f32`; the cell
  order IG shuffled by `kxref.shuffle` block after block and randomization
  after randomization.
- Nearest neighbours: the points drawn with `kxref.Rand` (X, then Y, a point
  drawn again while closer than the inhibition distance to one placed
  before); the distance matrix of each set in numpy float32 (each operation
  rounded to single precision, as numpy does for float32 arrays), every row
  sorted by numpy, and the sums of the sorted rows added point by point in
  single precision.

Besides, `check` works out the block proportions and the mean J-th
nearest-neighbour distances in double precision straight from their
definitions and compares them with the single-precision numbers (they agree
to the printed decimals).

    kxspace_model.py mead DATA CASEDIR [ICOL1] SEED NRAND SKIP
    kxspace_model.py nn DATA CASEDIR IX IY RXMIN RXMAX RYMIN RYMAX DINH SEED NRAND SKIP
    kxspace_model.py check DATA mead ICOL1 | nn IX IY

The first two forms write CASEDIR/answers, CASEDIR/console and CASEDIR/KX.LOG
(CR LF line ends) and copy DATA into CASEDIR/files/.  Run it with a python3
that has numpy, outside the build.  It shares no code with the program.
"""
import math
import os
import shutil
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import Rand, f32, fmt_e, fmt_f, shuffle  # noqa: E402


# ---------------------------------------------------------------------------
# REAL arithmetic and fields.

def real(i):
    """INTEGER to REAL: the 24 leading bits kept, the rest dropped."""
    m = abs(i)
    if m > 1 << 24:
        drop = m.bit_length() - 24
        m = (m >> drop) << drop
    return float(m if i >= 0 else -m)


def ifix(x):
    return int(x) if abs(x) < 2 ** 31 else (2147483647 if x > 0 else -2147483647)


def I(v, w):
    t = str(v)
    return "*" * w if len(t) > w else t.rjust(w)


def F(x, w, d):
    if x != x:
        return "-nan".rjust(w)
    return fmt_f(x, w, d)


def G(x, w, d):
    """A G field: fixed form (with 4 blanks) when 0.1 <= |x| + half a unit < 10**d."""
    n = abs(x)
    r = n + 0.5 * 10.0 ** (-d)
    rs = f32(r)
    if (x == 0 and math.copysign(1, x) > 0) or (r >= 0.1 and rs < 10 ** d):
        k = 0
        if x != 0 and rs >= 1:
            k = 1
            t = rs
            while t / 10 >= 1:
                t /= 10
                k += 1
        return F(x, w - 4, d - k) + "    "
    return fmt_e(x, w, d)


# ---------------------------------------------------------------------------
# Output: each layout as its list of lines; a prompt leaves its last line
# open, and the next write goes on from there.

class Out:
    def __init__(self):
        self.con = []
        self.log = []

    def write(self, dest, lines, prompt=False):
        text = "\n".join(lines) + ("" if prompt else "\n")
        if "c" in dest:
            self.con.append(text)
        if "l" in dest:
            self.log.append(text)

    def pause(self):
        self.con.append("Press <ENTER> to continue")

    def prompt(self, text):
        self.write("c", ["", text], prompt=True)


BANNER = [
    "",
    " ############################################################",
    " #                         KXSpace                          #",
    " #                                                          #",
    " # The KX program for tests on spatial data.  The two       #",
    " # options available are:                                   #",
    " #                                                          #",
    " # (a) the Mead randomization test on 4 by 4 blocks of 16   #",
    " #     quadrats, and                                        #",
    " #                                                          #",
    " # (b) a Monte Carlo test for whether points are randomly   #",
    " #     located in space using nearest neighbour statistics. #",
    " #                                                          #",
    " # Up to 5,000 data values can be entered in thhe KX data   #",
    " # file, but thhere is a maximum of 100 cases for the       #",
    " # analyses.                                                #",
    " #                                                          #",
    " #                                                          #",
    " #                 Version 2.2 (June, 2011)                 #",
    " ############################################################",
    "",
    " Date: DD/MM/YYYY  Time: HH:MM",
    "",
]

LOG_BOX = ["", "", " " + "#" * 61, " " + "#" * 61, " ##" + " " * 20 + "NEW KX ANALYSIS" + " " * 22 + "##",
           " " + "#" * 61, " " + "#" * 61, ""]

SKIP_TEXT = ["", " The SKIP factor for output must be chosen.  For example,",
             " SKIP = 1 means that all randomized results will be printed,",
             " SKIP = 10 means that every 10th one will be printed, etc.", "", " Choice of SKIP (1-1000)? "]


def read_data(path):
    text = open(path).read().split("\n", 1)
    title = text[0][:20].ljust(20)
    toks = text[1].replace(",", " ").split()
    nc, nv = int(toks[0]), int(toks[1])
    v = [f32(float(t)) for t in toks[2:2 + nc * nv]]
    return title, nc, nv, [v[i * nv:(i + 1) * nv] for i in range(nc)]


def intake(o, name, title, nc, nv, rows):
    """From the run log's box to the analysis letter, case 1 shown."""
    o.write("l", LOG_BOX)
    o.write("cl", BANNER)
    o.pause()
    o.write("c", ["", " The data are assumed to be in an KX file with the standard",
                  " format.  If this file is not ready then quit this module and", " prepare the data file.", "",
                  " Continue (y/n)? "], prompt=True)
    o.prompt(" Name of data file (with the extension)? ")
    o.prompt(" Are you sure (y/n)? ")
    lines = ["", " Data: " + title + "   # Cases:" + I(nc, 4) + "   # Variables:" + I(nv, 3) + "  This case:" + I(1, 3),
             " " + "-" * 75]
    groups = ["    V" + I(j + 1, 2) + G(x, 12, 4) for j, x in enumerate(rows[0])]
    lines += ["".join(groups[k:k + 4]) for k in range(0, len(groups), 4)]
    o.write("cl", lines)
    o.write("cl", [" " + "-" * 75])
    o.write("c", ["", " Look at another case (L), do an analysis (A) or Quit (Q)? "], prompt=True)
    o.write("c", ["", " Which analysis is required:", "", " (1) the Mead randomization test, or",
                  " (2) the Monte Carlo test?", "", " Choose 1 or 2: "], prompt=True)


def settings(o, seed, nrand):
    o.prompt(" Random number seed in range 1-30000? ")
    o.write("l", ["", " Random number seed =" + I(seed, 6)])
    o.prompt(" How many randomizations? ")
    o.write("c", SKIP_TEXT, prompt=True)


def save(o, data, case, answers):
    os.makedirs(os.path.join(case, "files"), exist_ok=True)
    shutil.copy(data, os.path.join(case, "files"))
    for name, parts in (("console", o.con), ("KX.LOG", o.log)):
        with open(os.path.join(case, name), "wb") as f:
            f.write("".join(parts).replace("\n", "\r\n").encode("latin-1"))
    with open(os.path.join(case, "answers"), "w") as f:
        f.write("".join(a + "\n" for a in answers))


# ---------------------------------------------------------------------------
# Mead test.

def blocks_of(rows, icol1):
    n = min(len(rows), 256) // 4
    return [[[ifix(rows[4 * b + i][icol1 - 1 + k]) for k in range(4)] for i in range(4)] for b in range(n)]


def block_setup(blocks):
    cm, tss = [], []
    for jx in blocks:
        t = sq = 0.0
        for i in range(4):
            for k in range(4):
                t = f32(t + real(jx[i][k]))
                sq = f32(sq + real(jx[i][k] * jx[i][k]))
        c = f32(f32(t * t) * 0.0625)
        cm.append(c)
        tss.append(f32(sq - c))
    return cm, tss


def qbar(blocks, cm, tss):
    s = 0.0
    z = []
    for b, jx in enumerate(blocks):
        u = [real(jx[i][k] + jx[i][k + 1] + jx[i + 1][k] + jx[i + 1][k + 1]) for i in (0, 2) for k in (0, 2)]
        ss4 = f32(f32(f32(f32(f32(u[0] * u[0]) + f32(u[1] * u[1])) + f32(u[2] * u[2])) + f32(u[3] * u[3])) * 0.25)
        ss4 = f32(ss4 - cm[b])
        z.append(f32(ss4 / tss[b]))
        s = f32(s + z[-1])
    return f32(s / len(blocks)), z


def mead(data, case, icol1, seed, nrand, skip):
    title, nc, nv, rows = read_data(data)
    o = Out()
    intake(o, os.path.basename(data), title, nc, nv, rows)
    o.write("cl", ["", "                 Mead Randomization Test", "",
                   " For this analysis it is assumed that the counts for the first",
                   " 4 by 4 block of 16 quadrats is in the first 4 rows (cases) of",
                   " the data, in 4 consecutive columns (variables).  The data for",
                   " the other blocks of 16 quadrats (if any) should then be in",
                   " the same four columns in 4 rows each, with no blank lines.",
                   " For example, if there are 3 blocks of 16 quadrats then there",
                   " should be 12 rows of data, with at least 4 variables.  Thus",
                   " the data file might appear as follows:", "", " EXAMPLE DATA FOR MEAD TEST", " 12,6",
                   "  1, 0, 7, 3, 0,4.5", "  2, 0, 9, 0,11,9.9", "  3, 2, 3, 8, 9,1.5", "  .", "  .",
                   " 12, 0, 5, 0,12,1.5", "", " Here variables (columns) 2 to 5 are the counts in quadrats.", "",
                   " If the data are not in this form then stop at this point."])
    o.prompt(" Continue (y/n)? ")
    answers = ["", "y", os.path.basename(data), "y", "a", "1", "y"]
    if nv > 4:
        o.prompt(" Variable number for first of 4 columns? ")
        answers.append(str(icol1))
    if nc > 256:
        o.write("c", ["", " Too many blocks - only the first 64 used!", ""])
        o.pause()
        answers.append("")
    blocks = blocks_of(rows, icol1)
    o.write("l", ["", " Data are in columns" + I(icol1, 3) + " to" + I(icol1 + 3, 3) + " of data file."])
    o.write("cl", ["", " Number of blocks of 16 quadrats =" + I(len(blocks), 3)])
    for b, jx in enumerate(blocks):
        o.write("cl", ["", " Counts in block" + I(b + 1, 3)])
        o.write("cl", ["".join(I(c, 10) for c in row) for row in jx])
        if b == 0:
            o.pause()
            answers.append("")
    settings(o, seed, nrand)
    answers += [str(seed), str(nrand), str(skip)]

    cm, tss = block_setup(blocks)
    q0, z = qbar(blocks, cm, tss)
    pairs = [I(b + 1, 4) + F(x, 6, 3) for b, x in enumerate(z)]
    o.write("cl", ["", " Sums of squares for blocks of 4 as proportions of the total", " sums of squares for blocks of 16"]
            + ["".join(pairs[k:k + 8]) for k in range(0, len(pairs), 8)])
    o.write("cl", ["", " Mean of proportions (QBAR) =" + F(q0, 8, 4)])
    o.pause()
    o.write("cl", ["", "    Random      Qbar", " -------------------"])
    gen = Rand(seed)
    ig = list(range(1, 17))
    lower = upper = 1.0
    total = 0.0
    for irand in range(2, nrand + 1):
        moved = []
        for jx in blocks:
            shuffle(gen, ig)
            cells = [jx[(g - 1) // 4][(g - 1) % 4] for g in ig]
            moved.append([cells[4 * i:4 * i + 4] for i in range(4)])
        q, _ = qbar(moved, cm, tss)
        total = f32(total + q)
        if irand % skip == 0:
            o.write("cl", [I(irand, 10) + F(q, 10, 4)])
        if q < f32(q0 + f32(1.0e-5)):
            lower = f32(lower + 1.0)
        if q > f32(q0 - f32(1.0e-5)):
            upper = f32(upper + 1.0)
    mean = f32(total / f32(real(nrand) - 1.0))
    o.write("cl", ["", " Mean of Qbar from randomized data =" + F(mean, 7, 4),
                   " Percentage of randomization values less than or equal to observed ="
                   + F(f32(f32(lower * 100.0) / real(nrand)), 7, 2),
                   " Percentage of randomization values greater than or equal to observed ="
                   + F(f32(f32(upper * 100.0) / real(nrand)), 7, 2), ""])
    o.pause()
    answers += ["", ""]
    save(o, data, case, answers)


# ---------------------------------------------------------------------------
# Nearest neighbours.

def q_values(x, y):
    """Q(1..10) and DMIN of the points, from the sorted rows of the matrix."""
    n = len(x)
    xs = np.array(x, dtype=np.float32)
    ys = np.array(y, dtype=np.float32)
    dx = xs[:, None] - xs[None, :]
    dy = ys[:, None] - ys[None, :]
    h = np.sort(np.sqrt(dx * dx + dy * dy), axis=1)
    sums = [0.0] * 10
    dmin = 1.0e30
    for i in range(n):
        near = float(h[i][1]) if n >= 2 else 0.0
        dmin = min(dmin, near)
        for j in range(1, 11):
            sums[j - 1] = f32(sums[j - 1] + (float(h[i][j]) if j < n else 0.0))
    return [f32(s / n) for s in sums], f32(dmin)


def dist(x1, y1, x2, y2):
    dx, dy = f32(x1 - x2), f32(y1 - y2)
    return f32(math.sqrt(f32(f32(dx * dx) + f32(dy * dy))))


def random_set(gen, n, rx, xr, ry, yr, dinh):
    x, y = [], []
    for i in range(n):
        while True:
            xi = f32(rx + f32(gen.draw() * xr))
            yi = f32(ry + f32(gen.draw() * yr))
            if all(dist(xi, yi, x[j], y[j]) >= dinh for j in range(i)):
                break
        x.append(xi)
        y.append(yi)
    return x, y


def nn(data, case, ix, iy, limits, dinh, seed, nrand, skip):
    title, nc, nv, rows = read_data(data)
    o = Out()
    intake(o, os.path.basename(data), title, nc, nv, rows)
    answers = ["", "y", os.path.basename(data), "y", "a", "2"]
    n = nc
    if n > 100:
        o.write("cl", ["", "Too many points - only first 100 used!", ""])
        o.pause()
        answers.append("")
        n = 100
    o.write("cl", ["", "           MONTE CARLO TEST FOR SPATIAL RANDOMNESS", "",
                   " This analysis assumes that the X and Y coordinates of points",
                   " are in two columns of the data file.  If the data are not in",
                   " this format then stop at this point and restart after", " preparing the data properly."])
    o.prompt(" Continue (y/n)? ")
    o.prompt(" Which variable holds X coordinates (1 - " + I(nv, 2) + ")? ")
    o.prompt(" Which variable holds Y coordinates (1 - " + I(nv, 2) + ")? ")
    answers += ["y", str(ix), str(iy)]
    x = [rows[i][ix - 1] for i in range(n)]
    y = [rows[i][iy - 1] for i in range(n)]
    o.write("l", ["", " Variable for X coordinates =" + I(ix, 3) + "  Variable for Y coordinates =" + I(iy, 3)])
    ext = ["", " The limits for the rectangular study area are defined in terms",
           " of minimum and maximum values for X and Y coordinates.  In the",
           " data the maximums and minimums observed", " are:",
           " X Minimum =" + F(min(x), 12, 4) + "   X Maximum =" + F(max(x), 12, 4),
           " Y Minimum =" + F(min(y), 12, 4) + "   Y Maximum =" + F(max(y), 12, 4)]
    o.write("c", ext)
    rxmin, rxmax, rymin, rymax = [f32(float(v)) for v in limits]
    for text in ("minimum for X", "maximum for X", "minimum for Y", "maximum for Y"):
        o.prompt(" Rectangle " + text + " coordinates? ")
    answers += list(limits)
    o.write("l", ext)
    o.write("l", ["", " Limits used in analysis:",
                  " X:" + F(rxmin, 12, 4) + " to" + F(rxmax, 12, 4) + "   Y:" + F(rymin, 12, 4) + " to" + F(rymax, 12, 4)])
    o.write("c", ["", "Calculating distances - please wait!"])
    o.write("c", ["." * n], prompt=True)
    q0, dmin = q_values(x, y)
    mind = ["", " The minimum observed distance between points is " + F(dmin, 7, 3) + "."]
    o.write("c", mind)
    o.prompt(" Inhibition distance for test (0 or more)? ")
    d = f32(float(dinh))
    o.write("l", mind)
    o.write("l", ["", " Inhibition distance for test =" + F(d, 7, 3)])
    answers.append(dinh)
    settings(o, seed, nrand)
    answers += [str(seed), str(nrand), str(skip)]

    o.write("cl", ["", " FIRST 10 MEAN NEAREST NEIGHBOUR DISTANCES FOR OBSERVED DATA",
                   "     Q1     Q2     Q3     Q4     Q5     Q6     Q7     Q8     Q9    Q10", " " + "-" * 69,
                   "".join(F(v, 7, 2) for v in q0)])
    o.pause()
    o.write("cl", ["", " RANDOMIZED NEAREST NEIGHBOUR DISTANCES",
                   "  Irand     Q1     Q2     Q3     Q4     Q5     Q6     Q7     Q8     Q9    Q10", " " + "-" * 76])
    gen = Rand(seed)
    xr, yr = f32(rxmax - rxmin), f32(rymax - rymin)
    zm = [0.0] * 10
    sig1 = [1.0] * 10
    sig2 = [1.0] * 10
    for irand in range(2, nrand + 1):
        rx, ry = random_set(gen, n, rxmin, xr, rymin, yr, d)
        q1, _ = q_values(rx, ry)
        for j in range(10):
            zm[j] = f32(zm[j] + q1[j])
            if q1[j] < f32(q0[j] + f32(1.0e-5)):
                sig1[j] = f32(sig1[j] + 1.0)
            if q1[j] > f32(q0[j] - f32(1.0e-5)):
                sig2[j] = f32(sig2[j] + 1.0)
        if irand % skip == 0:
            o.write("cl", [I(irand, 7) + "".join(F(v, 7, 2) for v in q1)])
    lines = ["", " SUMMARY OF RESULTS", "             Observed      Mean        % Sig Levels",
             " Near neigh         Q  Random Q     Lower     Upper", " " + "-" * 50]
    for j in range(10):
        mean = f32(zm[j] / f32(real(nrand) - 1.0))
        lines.append(I(j + 1, 11) + F(q0[j], 10, 2) + F(mean, 10, 2)
                     + F(f32(f32(sig1[j] * 100.0) / real(nrand)), 10, 2)
                     + F(f32(f32(sig2[j] * 100.0) / real(nrand)), 10, 2))
    o.write("cl", lines)
    o.pause()
    answers += ["", ""]
    save(o, data, case, answers)


# ---------------------------------------------------------------------------
# Checks in double precision.

def check(data, what, args):
    _, nc, nv, rows = read_data(data)
    if what == "mead":
        blocks = blocks_of(rows, int(args[0]))
        cm, tss = block_setup(blocks)
        q, z = qbar(blocks, cm, tss)
        exact = []
        for jx in blocks:
            a = np.array(jx, dtype=np.float64)
            quarters = a.reshape(2, 2, 2, 2).sum(axis=(1, 3))
            total_ss = ((a - a.mean()) ** 2).sum()
            between = ((quarters - a.sum() / 4) ** 2).sum() / 4
            exact.append(between / total_ss)
        for b, (zs, zd) in enumerate(zip(z, exact)):
            print(f"block {b + 1}: {zs:.6f} single, {zd:.6f} double")
            assert abs(zs - zd) < 1e-5
        print(f"QBAR {q:.6f} single, {np.mean(exact):.6f} double")
    else:
        n = min(nc, 100)
        pts = np.array([[rows[i][int(args[0]) - 1], rows[i][int(args[1]) - 1]] for i in range(n)], dtype=np.float64)
        d = np.sqrt(((pts[:, None, :] - pts[None, :, :]) ** 2).sum(axis=2))
        nearest = np.sort(d, axis=1)[:, 1:11]
        means = [nearest[:, j].mean() if j < n - 1 else 0.0 for j in range(10)]
        q, dmin = q_values(list(pts[:, 0]), list(pts[:, 1]))
        for j in range(10):
            print(f"Q{j + 1}: {q[j]:.6f} single, {means[j]:.6f} double")
            assert abs(q[j] - means[j]) < 1e-5 * max(1.0, means[j])
        print(f"DMIN {dmin:.6f}")


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "mead":
        a = sys.argv[2:]
        if len(a) == 5:
            a = a[:2] + ["1"] + a[2:]
        mead(a[0], a[1], int(a[2]), int(a[3]), int(a[4]), int(a[5]))
    elif kind == "nn":
        a = sys.argv[2:]
        nn(a[0], a[1], int(a[2]), int(a[3]), a[4:8], a[8], int(a[9]), int(a[10]), int(a[11]))
    else:
        check(sys.argv[2], sys.argv[3], sys.argv[4:])
