#!/usr/bin/env python3
"""A second, double-precision computation of the statistics of the model.

The model (kxts_model.py) follows the tests step by step in single
precision; this script works the same statistics out another way with
numpy in double precision (the periodogram by a fast Fourier transform, the
serial correlations and the slope by array formulas, the Stothers fits by
remainders of whole arrays) and checks that the two agree to the accuracy
of single precision, on random series of several lengths.

    /usr/bin/python3 numpy_check.py     (needs numpy; prints one line a check)
"""
import math
import random

import numpy as np

import kxts_model as m


def close(a, b, tol):
    a, b = np.asarray(a, float), np.asarray(b, float)
    return np.allclose(a, b, rtol=tol, atol=tol)


def check(name, ok):
    print(("ok    " if ok else "WRONG ") + name)
    return ok


def main():
    rng = random.Random(2011)
    good = True
    for n in (6, 17, 50, 200):
        x = [m.f32(rng.gauss(3.0, 2.0)) for _ in range(n)]
        z = np.array(x)
        z = (z - z.mean()) / z.std()

        rs, vn = m.rsstat(list(x), n, 1)
        want = [(z[:-k] * z[k:]).sum() / (n - k) if k < n else 0.0 for k in range(1, 11)]
        good &= check(f"serial correlations, n={n}", close(rs, want, 2e-5))
        good &= check(f"von Neumann ratio, n={n}", close(vn, (np.diff(z) ** 2).sum() / n, 2e-5))

        t = [float(i + 1) for i in range(n)]
        ts = m.trend1(t, list(x), n, 1, m.TrendKeep())
        c = np.array(x) - np.median(x)
        tt = np.array(t)
        slope = ((tt - tt.mean()) * (c - c.mean())).sum() / ((tt - tt.mean()) ** 2).sum()
        d = np.diff(c)
        nz = d[d != 0]
        runs_ud = 1 + int((np.sign(nz[1:]) != np.sign(nz[:-1])).sum())
        good &= check(f"trend statistics, n={n}",
                      ts[0] == (d > 0).sum() and ts[2] == runs_ud and close(ts[3], slope, 1e-4))

        ne = n - n % 2
        p, ks = m.period(list(x[:ne]), ne, 1)
        y = np.array(x[:ne])
        y = (y - y.mean()) / y.std()
        f = np.fft.rfft(y)
        mm = ne // 2
        power = np.abs(f[1:mm]) ** 2 / (mm * mm) * 0.5
        want_p = list(power) + [f[mm].real ** 2 / (ne * ne)]
        good &= check(f"periodogram ordinates, n={ne}", close(p, want_p, 5e-5))
        good &= check(f"ordinates sum to one, n={ne}", abs(sum(p) - 1) < 1e-5)
        if mm > 1:
            cum = np.cumsum(power * 2) / (power * 2).sum()
            want_ks = np.abs(np.arange(1, mm) / (mm - 1) - cum).max()
            good &= check(f"Kolmogorov-Smirnov statistic, n={ne}", close(ks, want_ks, 5e-5))

        e = [1.0 if rng.random() < 0.3 else 0.0 for _ in range(n)]
        e[0] = e[1] = e[-1] = 1.0
        times = [m.f32(1000 + i + rng.choice((0.0, 0.5))) for i in range(n)]
        gaps, gm, gsd = m.order(times, e, n)
        ev = np.array([times[i] for i in range(n) if e[i] == 1])
        g = np.diff(ev)
        good &= check(f"gaps between events, n={n}",
                      close(gaps, np.sort(g), 1e-6) and close(gm, g.mean(), 1e-6) and close(gsd, g.std(ddof=1), 1e-4))

        l1, l2 = 2, max(2, min(12, n // 2))
        sd = m.stoth1(e, times, n, l1, l2, None, m.Flags())
        want_sd = []
        for per in range(l1, l2 + 1):
            best = None
            for t0 in range(per):
                dd = np.fmod(ev - t0, per)
                dd = np.where(dd >= per - dd, per - dd, dd)
                dev = math.sqrt((dd ** 2).sum() / n)
                best = dev if best is None else min(best, dev)
            want_sd.append(best)
        good &= check(f"Stothers best fits, n={n}", close(sd, want_sd, 1e-5))
    print("all agree" if good else "DISAGREEMENT")


if __name__ == "__main__":
    main()
