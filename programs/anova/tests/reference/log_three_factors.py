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
import math
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../../../../tools/reference"))
import kxanova_model as model  # noqa: E402
from kxdialogue import SKIP_QUESTION, E, I, case_values, crlf, settings_log  # noqa: E402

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
NCASE, NVAR = len(data), 5
IV = [4, 5, 3]
IX = 2
NRAND, ISKIP, ISEED = 8, 2, 250

os.makedirs(os.path.join(folder, "files"), exist_ok=True)
with open(os.path.join(folder, "files", "logs.dat"), "w") as f:
    f.write("Logs of three factors and more\n%d %d\n" % (NCASE, NVAR))
    for r in data:
        f.write(" ".join(r) + "\n")
answers = ["", "", "logs.dat", "", "a", "3"] + [str(v) for v in IV] + [str(IX), "1", str(NRAND), str(ISKIP),
                                                                          str(ISEED), "R", "", ""]
with open(os.path.join(folder, "answers"), "w") as f:
    f.write("\n".join(answers) + "\n")

values = [[model.f32(float(v)) for v in r] for r in data]
levels = [[int(model.f32(r[j - 1] + 0.5)) for j in IV] for r in values]
logs = [model.f32(math.log(r[IX - 1])) for r in values]

rule59 = " " + "#" * 59
box = [rule59,
       " #                        KXAnova                          #",
       " #                                                         #",
       " # The KX module to carry out one to three factor analysis #",
       " # of variance and tests for unequal variances within      #",
       " # factor levels by randomization.  Either the original    #",
       " # data or the residuals can be randomized.  Output is     #",
       " # sent to KX.LOG.                                         #",
       " #                                                         #",
       " # There can be up to 50,000 values in the input file and  #",
       " # to 5,000 values for the randomization test.             #",
       " #                                                         #",
       " #                                                         #",
       " #                Version 2.3 (June, 2011)                 #",
       rule59]
banner = "\n" + "\n".join(box) + "\n\n Date: 15/12/2026  Time:  2:30\n\n"
rule61 = " " + "#" * 61
log = ("\n\n" + rule61 + "\n" + rule61 + "\n ##                    NEW KX ANALYSIS                      ##\n" + rule61 + "\n" +
       rule61 + "\n\n") + banner
con = banner + "Press <ENTER> to continue"
con += ("\n The data are assumed to be in an KX file with the standard\n"
        " format.  If there are NF factors then NF of the input\n"
        " variables must be factor levels and one must be the data\n"
        " to be analysed (X).  There can be up to 20 levels for each\n"
        " factor, and up to 5,000 values of X.\n\n"
        " The design must be balanced if there are two or three\n"
        " factors.  Tests for unequal residual variation are made if\n"
        " there is replication.\n\n"
        " If the data have not yet been prepared then quit this module\n"
        " at this point.\n\n"
        " Continue (y/n)? ")
con += "\n Name of data file? \n Are you sure (y/n)? "
display = ("\n Data: " + "Logs of three factor" + "  # Cases:" + I(NCASE, 4) + "  # Var:" + I(NVAR, 3) +
           "  This case:" + I(1, 3) + "\n " + "-" * 75 + "\n")
display += case_values(values[0]) + " " + "-" * 75 + "\n"
con += display
log += display
con += "\n Look at another case (L), choose an analysis (A) or quit (Q)? "
con += "\n Number of factors in ANOVA (1 to 3)? "
for j in range(1, 4):
    con += "\n Variable holding levels for factor" + I(j, 2) + "? "
con += "\n Variable holding the data (X) values? "
con += ("\n Data may be transformed if desired.  Choose from the list:\n\n"
        " (0) No transformation        (1) Natural logs\n"
        " (2) Square root              (3) Cube root\n"
        " (4) Reciprocal\n\n"
        " Choice (0,1,2,3,4)? ")
log += "\n Natural log transformation made\n"
listing = "\n       Factor levels\n Case    1    2    3           X\n ===============================\n"
for i in range(NCASE):
    listing += I(i + 1, 5) + "".join(I(v, 5) for v in levels[i]) + E(logs[i], 12, 3) + "\n"
con += listing
log += listing
con += "\n How many randomizations? "
con += SKIP_QUESTION
con += "\n Random number seed (1-30000)? "
log += settings_log(NRAND, ISKIP, ISEED)
con += ("\n Choose whether to randomize:\n\n"
        " (X) Original (or transformed) X values\n"
        " (R) Residuals from ANOVA model for X values\n\n"
        " Choice (X or R)? ")
log += "\n Residuals are randomized\n"

out = model.run(levels, logs, 3, NRAND, ISKIP, ISEED, 2)
# The model's lines: the table rows (6 terms and the error), the Levene
# line, the listing rows, then one significance line per term.
table, levene, rest = out[:7], out[7], out[8:]
rows, signif = rest[:-6], rest[-6:]
assert levene == " Levene test not possible!"
result = ("\n ANALYSIS OF VARIANCE FOR REAL DATA\n             DF          SS          MS           F\n"
          " " + "=" * 50 + "\n" + "\n".join(table) + "\n" + levene + "\n")
con += result + "Press <ENTER> to continue"
log += result
heading = ("\n STATISTICS FROM RANDOMIZATION\n" + " " * 57 + "Levene\n"
           "   Rand      A      B     AB      C     AC     BC    ABC  stat.\n " + "=" * 62 + "\n")
tail = heading + "".join(r + "\n" for r in rows)
tail += ("\n\n SIGNIFICANCE LEVEL(S) FROM RANDOMIZATION TESTS\n\n"
         " The significance levels are the percentages of randomized test\n"
         " statistics as large as, or larger than, the observed values.\n"
         " Note that if the error MS is 0 for a randomized set of data\n"
         " then all of the F-values are considered infinite and therefore\n"
         " larger than the observed values.\n\n"
         " The Levene test statistic is the F-value from an analysis of\n"
         " variance on absolute deviations from the medians for different\n"
         " factor combinations.  It requires more than two replicates\n"
         " for at least one factor level.  It is not calculated if there\n"
         " are more than 100 factor combinations.\n\n"
         " SIGNIFICANCE LEVEL(S) FOR F-VALUES\n")
tail += "".join(s + "\n" for s in signif)
con += tail + "Press <ENTER> to continue"
log += tail

open(os.path.join(folder, "console"), "wb").write(crlf(con))
open(os.path.join(folder, "KX.LOG"), "wb").write(crlf(log))
