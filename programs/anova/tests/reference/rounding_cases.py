#!/usr/bin/env python3
"""Prints the expected values of the RoundingOrder tests of routines_test.cpp,
worked out with the independent model kxanova_model.py: the sums of squares,
mean squares, Levene statistic and residuals of a few designs, bit for bit.

The values run from 0 to 1000 and are not centred, so the correction term
is large, and the order in which each formula subtracts its terms, and the
precision of each Levene sum, changes the last bits of the results (seed 7
is there for the three-factor interactions, whose order the other seeds
leave unseen).

    rounding_cases.py > table.inc   (pasted into routines_test.cpp)
"""
import itertools
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../../../../tools/reference"))
import kxanova_model as model  # noqa: E402
from kxcpp import braced, hexf, lcg_values  # noqa: E402


def values(n, seed):
    return lcg_values(n, seed, 1000)


def crossed(nl, rep):
    return [list(c) for c in itertools.product(*[range(1, m + 1) for m in nl]) for _ in range(rep)]


designs = [
    ("OneFactor", [[1]] * 4 + [[2]] * 3 + [[3]] * 5),
    ("TwoFactorsReplicated", crossed([2, 3], 3)),
    ("TwoFactorsUnreplicated", crossed([3, 4], 1)),
    ("ThreeFactorsReplicated", crossed([2, 2, 3], 3)),
    ("ThreeFactorsUnreplicated", crossed([3, 2, 3], 1)),
]
def main():
    cases = [(name + "Seed%d" % seed, lv, seed) for seed in (1, 2, 7) for name, lv in designs]
    for name, lv, seed in cases:
        x = values(len(lv), seed)
        nf = len(lv[0])
        d = model.Design(lv, nf)
        ss, ms, flev, lev = model.table_sums(d, lv, x)
        res = model.residuals(lv, x, nf, d.nt)
        print("        RoundingCase{\"%s\"," % name)
        print(braced(["{%s}" % ", ".join(str(v) for v in c) for c in lv], 21) + ",")
        print(braced([hexf(v) for v in x], 21) + ",")
        print("                     %d," % d.nt)
        print(braced([hexf(ss[i]) for i in range(1, d.nt + 1)], 21) + ",")
        print(braced([hexf(ms[i]) for i in range(1, d.nt + 1)], 21) + ",")
        print("                     %d, %s," % (lev, hexf(flev)))
        print(braced([hexf(v) for v in res], 21) + "},")


if __name__ == "__main__":
    main()
