#!/usr/bin/env python3
"""Writes the transcript case log_three_factors: natural logs of the data,
three factors with one value per cell (the three-way interaction serves as
the error, row 7), and the residuals of the additive model randomized.  The
dialogue is written line by line from the layouts; the numbers come from
the independent model kxanova_model.py, on the logs formed here.

What it shows: levels rounded from values such as 0.6 and 1.5; the factor
variables and X in columns of their own choosing; the log note in the run
log; the transformed values in the listing; the table's rows A to BC and
" Error" at row 7; the ABC column of the listing at 0.00; the Levene test
not possible (one value per cell); significance lines for six terms.

    log_three_factors.py CASE_FOLDER
"""
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
from anova_case import write_case  # noqa: E402

folder = sys.argv[1]
# Variables: 1 a remark, 2 the data, 3 factor C, 4 factor A, 5 factor B.
A_VALUES = {1: "0.6", 2: "1.5"}  # rounded to levels 1 and 2
data = []
x = 3.0
for a in (1, 2):
    for b in (1, 2, 3):
        for c in (1, 2):
            x = (x * 7.0 + a * 3.0 + b * 5.0 + c) % 23.0 + 0.5
            data.append(["%d" % (len(data) + 101), "%g" % x, "%d" % c, A_VALUES[a], "%d" % b])
write_case(folder, "logs.dat", "Logs of three factors and more", data, [4, 5, 3], 2, 8, 2, 250, "R", transform=1)
