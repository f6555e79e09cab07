#!/usr/bin/python3
"""Checks the observed regressions of KXMant1 against an independent
least-squares computation in double precision (numpy).

    /usr/bin/python3 programs/mantel_restricted/tests/reference/lsq_check.py build/bin/KXMant1

(the Debian python3, which has numpy).  For a few problems, up to 100
objects in ten groups with five regressor matrices (51 design columns), it
writes a data file of distances with four decimals, runs the program on it
in a temporary folder with answers of its own (the dependent matrix, the
regressors, the geographical distances, the group of every object, two
randomizations, the residual test), and reads the observed tables from the
console.  numpy then builds the design from the same answers (the group
difference variables numbered as the pairs of groups in distance order),
fits the nested models with numpy.linalg.lstsq, and works out the residual
differences of the observed residuals and their regression on the
geographical distances.  Every printed number must lie within half a unit of
its last printed digit plus a relative 2.0E-3 of the value (the program
works in single precision).  It prints one line a problem and exits with 1
when any value is off.
"""
import os
import re
import subprocess
import sys
import tempfile

import numpy as np


def pairs(n):
    return [(i, j) for i in range(2, n + 1) for j in range(1, i)]


def problem(n, groups, nx, seed):
    rng = np.random.default_rng(seed)
    traits = rng.random((n, nx + 1))
    where = rng.random((n, 2)) * 10
    rows = []
    for i, j in pairs(n):
        d = np.abs(traits[i - 1] - traits[j - 1])
        g = float(np.hypot(*(where[i - 1] - where[j - 1])))
        y = d[:nx] @ (0.8 / np.arange(1, nx + 1)) + 0.3 * d[nx] + 0.02 * g + 0.1 * (groups[i - 1] != groups[j - 1])
        rows.append([y] + list(d[:nx]) + [g])
    return np.round(np.array(rows), 4)


def run(binary, data, groups, nx):
    n = len(groups)
    nvar = data.shape[1]
    answers = (["", "y", "data.txt", "y", "y", "r", "1", str(nx)] + [str(j) for j in range(2, nx + 2)]
               + [str(nvar), "y", "y"] + [str(g) for g in groups]
               + ["y", "", "", "123", "2", "1", "", "", "y", "", "", ""])
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "data.txt"), "w") as f:
            f.write("lsq check\n%d %d\n" % data.shape)
            for r in data:
                f.write(" ".join("%.4f" % v for v in r) + "\n")
        out = subprocess.run([os.path.abspath(binary)], cwd=d, input="\n".join(answers) + "\n",
                             capture_output=True, text=True, check=True)
    return out.stdout.replace("\r", "")


def num(t):
    """A printed number and half a unit of its last digit."""
    t = t.strip()
    if "E" in t:
        mant, exp = t.split("E")
        return float(t), 0.5 * 10.0 ** (int(exp) - len(mant.split(".")[1]))
    return float(t), 0.5 * 10.0 ** -len(t.split(".")[1])


def printed(console, ngvar, nx):
    block = console[console.index(" REGRESSION RESULTS FOR OBSERVED DATA"):]
    lines = block.split("\n")
    out = {"TSS": num(lines[2][len(" Total SS ="):])}
    rows = lines[6:6 + ngvar + nx]
    out["beta"] = [num(r[10:22]) for r in rows]
    out["t"] = [num(r[22:30]) for r in rows[ngvar:]]
    out["ss"] = [num(r[30:42]) for r in rows[ngvar:]]
    out["F"] = [num(r[42:50]) for r in rows[ngvar:]]
    m = re.search(r" Error SS =(.{12}),  F =(.{8})", block)
    out["RSS"], out["FOBS"] = num(m.group(1)), num(m.group(2))
    m = re.search(r" Y =(.{10}) \+ (.{10})X\n\n Total SS =(.{10}),  Residual SS =(.{10}),  F =(.{8})", block)
    out["res"] = [num(m.group(k)) for k in range(1, 6)]
    return out


def expected(data, groups, nx):
    n = len(groups)
    ngroup = max(groups)
    jgrp = {(g, g): 1 for g in range(1, ngroup + 1)}
    for k, (g, h) in enumerate(pairs(ngroup)):
        jgrp[(g, h)] = jgrp[(h, g)] = k + 2
    ngvar = ngroup * (ngroup - 1) // 2 + 1
    y = data[:, 0]
    X = np.zeros((len(y), ngvar + nx))
    for k, (i, j) in enumerate(pairs(n)):
        X[k, jgrp[(groups[i - 1], groups[j - 1])] - 1] = 1.0
    X[:, ngvar:] = data[:, 1:nx + 1]
    ndist, ndcol = X.shape
    rss = []
    for m in range(ngvar, ndcol + 1):
        b, _, _, _ = np.linalg.lstsq(X[:, :m], y, rcond=None)
        rss.append(float(((y - X[:, :m] @ b) ** 2).sum()))
    beta, _, _, _ = np.linalg.lstsq(X, y, rcond=None)
    resid = y - X @ beta
    mse = rss[-1] / (ndist - ndcol)
    se = np.sqrt(mse * np.diag(np.linalg.inv(X.T @ X)))
    syy = float(((y - y.mean()) ** 2).sum())
    ss = [rss[c] - rss[c + 1] for c in range(nx)]
    out = {"TSS": syy, "beta": list(beta), "t": list(beta[ngvar:] / se[ngvar:]), "ss": ss,
           "F": [s / mse for s in ss], "RSS": rss[-1], "FOBS": ((syy - rss[-1]) / (ndcol - 1)) / mse}
    # the residual differences and their regression on the geographical distances
    D = np.zeros((n, n))
    for k, (i, j) in enumerate(pairs(n)):
        D[i - 1, j - 1] = D[j - 1, i - 1] = resid[k]
    rd = []
    for i, j in pairs(n):
        others = [L for L in range(n) if L not in (i - 1, j - 1)]
        rd.append(np.sqrt(((D[i - 1, others] - D[j - 1, others]) ** 2).sum() / (n - 2)))
    rd = np.array(rd)
    G = np.column_stack([np.ones(ndist), data[:, -1]])
    b, _, _, _ = np.linalg.lstsq(G, rd, rcond=None)
    r2 = float(((rd - G @ b) ** 2).sum())
    t2 = float(((rd - rd.mean()) ** 2).sum())
    out["res"] = [b[0], b[1], t2, r2, (t2 - r2) / (r2 / (ndist - 2))]
    return out, ngvar


def main():
    binary = sys.argv[1]
    problems = [
        ("8 objects, 3 groups, 2 regressors", 8, [1, 2, 3, 1, 2, 3, 1, 2], 2, 1),
        ("15 objects, one group, 4 regressors", 15, [1] * 15, 4, 2),
        ("30 objects, 5 groups, 3 regressors", 30, [1 + (i * 2) % 5 for i in range(30)], 3, 3),
        ("100 objects, 10 groups, 5 regressors", 100, [1 + i % 10 for i in range(100)], 5, 4),
    ]
    bad = 0
    for name, n, groups, nx, seed in problems:
        data = problem(n, groups, nx, seed)
        want, ngvar = expected(data, groups, nx)
        got = printed(run(binary, data, groups, nx), ngvar, nx)
        off = []
        for key, w in want.items():
            ws = w if isinstance(w, list) else [w]
            gs = got[key] if isinstance(got[key], list) else [got[key]]
            for k, (wv, (gv, half)) in enumerate(zip(ws, gs)):
                if abs(gv - wv) > half + 2.0e-3 * abs(wv):
                    off.append("%s[%d] printed %g, least squares %.6g" % (key, k, gv, wv))
        print(("ok   " if not off else "OFF  ") + name + "".join("\n     " + o for o in off))
        bad += bool(off)
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
