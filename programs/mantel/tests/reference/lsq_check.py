#!/usr/bin/python3
"""Checks the observed regression tables of the KXMant transcripts against an
independent least-squares computation in double precision (numpy).

    /usr/bin/python3 programs/mantel/tests/reference/lsq_check.py [CASEDIR ...]

(the Debian python3, which has numpy; without arguments every case under
programs/mantel/cases that reaches the regression).  For each case it takes
the chosen columns from the run log's summary, passes every value through
the scratch file's free-form text and back (as the program does), fits the
nested regressions with numpy.linalg.lstsq on the centred columns, and
compares every number of the printed table (total SS, constant,
coefficients, t-values, extra sums of squares, F-values, error SS and the
overall F) with the double-precision value: a printed value must lie within
half a unit of its last printed digit plus a relative 1.0E-3 of the value
(the program works in single precision).  It prints one line a case and
exits with 1 when any value is off.
"""
import glob
import os
import re
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxref import read_real, round_trip  # noqa: E402  the scratch file's text, not the arithmetic


def data_of(case):
    files = glob.glob(os.path.join(case, "files", "*"))
    text = open(files[0], encoding="latin-1").read().split("\n", 1)[1]
    toks = text.replace(",", " ").split()
    return int(toks[0]), int(toks[1]), toks[2:]


def chosen(log):
    m = re.search(r" The data variable\s*(\d+) holds.*?\n.*?\n against are:([ \d]+)\r?\n", log)
    return int(m.group(1)), [int(v) for v in m.group(2).split()]


def printed(console):
    """The numbers of the observed table as (value, half of the last unit)."""
    block = console[console.index(" REGRESSION FOR OBSERVED DATA"):]
    block = block[:block.index("Press <ENTER>")]

    def num(t):
        t = t.strip()
        if "E" in t:
            mant = t.split("E")[0]
            digits = len(mant.split(".")[1])
            return float(t), 0.5 * 10.0 ** (int(t.split("E")[1]) - digits)
        digits = len(t.split(".")[1]) if "." in t else 0
        return float(t), 0.5 * 10.0 ** -digits

    lines = block.replace("\r", "").split("\n")
    out = {"TSS": num(lines[2][len(" Total SS ="):])}
    rows = []
    for line in lines[6:]:
        if line.startswith(" ="):
            break
        if line[:10].strip() == "0":
            out["B0"] = num(line[10:22])
            continue
        rows.append([num(line[10:22]), num(line[22:30]), num(line[30:42]), num(line[42:50])])
    out["rows"] = rows
    err = [l for l in lines if l.startswith(" Error SS =")][0]
    out["RSS"] = num(err[11:23])
    out["F"] = num(err[28:36])
    return out


def exact(Y, X):
    n, p = X.shape
    ybar, xbar = Y.mean(), X.mean(axis=0)
    y, x = Y - ybar, X - xbar
    tss = float(y @ y)
    rss = []
    for m in range(1, p + 1):
        b, *_ = np.linalg.lstsq(x[:, :m], y, rcond=None)
        r = y - x[:, :m] @ b
        rss.append(float(r @ r))
    beta, *_ = np.linalg.lstsq(x, y, rcond=None)
    dfe = n - p - 1
    mse = rss[-1] / dfe
    se = np.sqrt(np.diag(np.linalg.inv(x.T @ x)) * mse)
    ss = [tss - rss[0]] + [rss[m - 1] - rss[m] for m in range(1, p)]
    return {"TSS": tss, "B0": float(ybar - beta @ xbar), "beta": beta, "t": beta / se, "SS": ss,
            "Fss": [s / mse for s in ss], "RSS": rss[-1], "F": ((tss - rss[-1]) / p) / mse}


def check(case):
    console = open(os.path.join(case, "console"), encoding="latin-1").read()
    log = open(os.path.join(case, "KX.LOG"), encoding="latin-1").read()
    if " REGRESSION FOR OBSERVED DATA" not in console:
        return None
    ndist, nvar, toks = data_of(case)
    npoint = int(0.5 * ((8.0 * ndist + 1.0) ** 0.5 + 1.0) + 1e-10)
    ndist = npoint * (npoint - 1) // 2
    values = [read_real(t) for t in toks[:ndist * nvar]]
    rows = [values[k * nvar:(k + 1) * nvar] for k in range(ndist)]
    idep, jx = chosen(log)
    Y = np.array([round_trip(r[idep - 1]) for r in rows])
    X = np.array([[round_trip(r[j - 1]) for j in jx] for r in rows])
    want = exact(Y, X)
    got = printed(console)
    bad = []

    def near(name, value, pv):
        shown, half = pv
        if abs(shown - value) > half + 1.0e-3 * abs(value) + 1e-300:
            bad.append(f"{name}: printed {shown}, least squares {value:.6g}")

    near("Total SS", want["TSS"], got["TSS"])
    near("constant", want["B0"], got["B0"])
    for j, (b, t, s, f) in enumerate(got["rows"]):
        near(f"b({j + 1})", want["beta"][j], b)
        near(f"t({j + 1})", want["t"][j], t)
        near(f"extra SS({j + 1})", want["SS"][j], s)
        near(f"F({j + 1})", want["Fss"][j], f)
    near("error SS", want["RSS"], got["RSS"])
    near("overall F", want["F"], got["F"])
    return bad


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    cases = sys.argv[1:] or sorted(glob.glob(os.path.join(here, "..", "..", "cases", "*")))
    failed = False
    for case in cases:
        bad = check(case)
        name = os.path.basename(os.path.normpath(case))
        if bad is None:
            continue
        print(f"{name}: {'agrees' if not bad else 'DIFFERS'}")
        for b in bad:
            print("    " + b)
        failed = failed or bool(bad)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
