#!/usr/bin/env python3
"""Writes transcript cases of KXRegr: the data file, the answers, and the
expected console and run log, written line by line from the layouts of the
dialogue, with the result block from the independent model kxregr_model.py.

    regr_transcript.py CASES_FOLDER     (writes every case below)

twenty_regressors: the widest regression the program takes (20 regressors
chosen from a file of 30 variables).  The number of X variables is capped at
20 even with 29 candidates (21 is refused); the summary line holds all 20 X
numbers (20I4); every case of the data table runs over four lines (7, 6, 6
and 2 values); every listing row holds 41 values on five lines (10, 10, 10,
10 and 1); the result block has 20 columns.

near_ties: one regressor, so that the extra-SS F of X(1) and F(MSR) are the
same number, counted with different tolerances: among 2,000 randomizations
six F-values lie between 1.0E-4 and 1.0E-5 below the observed one (found by
a search over data sets and seeds), so P2 counts them and the percentage for
F(MSR) does not (99.15 against 98.85).

constant_response: every Y is 5, so every sum of squares is 0 and t, F and
F(MSR) are 0/0, not numbers, for the observed data and for every randomized
set; their levels are not numbers either, where a count from 1 would give
the smallest level 100 randomizations can give (1.00%).
"""
import os
import random
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../../../../tools/reference"))
import kxregr_model as model  # noqa: E402
from kxdialogue import SKIP_QUESTION, E, I, case_values, crlf, settings_log  # noqa: E402

RULE61 = " " + "#" * 61
BANNER = [RULE61,
          " #                         KXRegr                            #",
          " #                                                           #",
          " # The KX module to carry out multiple regression with       #",
          " # significance levels determined by randomization.  The     #",
          " # equation Y = b(0) + b(1)*X(1) + ... + b(p)*X(p) is        #",
          " # estimated.  The test statistics considered are:           #",
          " #                                                           #",
          " # (a) t(i) = b(i)/SE{b(i)}, i = 1 to p;                     #",
          " #                                                           #",
          " # (b)        {Extra SS for X(i)|X(1)-X(i-1)}                #",
          " #     F(i) = -------------------------------, i = 1 to p;   #",
          " #               {MSE for full equation}                     #",
          " #                                                           #",
          " # (c) F(MSR) = MSR/MSE;                                     #",
          " #                                                           #",
          " # MSE = error mean square and MSR = regression mean square. #",
          " # Either Y values or residuals can be randomized. Output    #",
          " # is sent to KX.LOG.                                        #",
          " #                                                           #",
          " # There can be up to 50,000 values in the input file and up #",
          " # to 5,000 cases and 20 variables for the randomization     #",
          " # test.                                                     #",
          " #                                                           #",
          " #                                                           #",
          " #                 Version 2.1 (June, 2011)                  #",
          RULE61]


def write_case(folder, title, rows, refused_nx, XS, Y, NRAND, ISKIP, ISEED, method):
    """The run: banner, file, case 1 shown, A; the NX answers refused_nx
    (each refused) then len(XS); the variables; Okay; the settings; the
    analysis.  rows are the cases (numbers written with %g)."""
    NCASE, NVAR, NX = len(rows), len(rows[0]), len(XS)
    MAXX = min(NVAR - 1, 20)
    os.makedirs(os.path.join(folder, "files"), exist_ok=True)
    with open(os.path.join(folder, "files", "data.dat"), "w") as f:
        f.write("%s\n%d %d\n" % (title, NCASE, NVAR))
        for r in rows:
            f.write(" ".join("%g" % v for v in r) + "\n")
    answers = (["", "", "data.dat", "", "A"] + [str(n) for n in refused_nx] + [str(NX)] + [str(v) for v in XS] +
               [str(Y), "y", "", str(NRAND), method, str(ISKIP), str(ISEED), "", ""])
    with open(os.path.join(folder, "answers"), "w") as f:
        f.write("\n".join(answers) + "\n")
    values = [[model.f32(float("%g" % v)) for v in r] for r in rows]

    banner_text = "\n" + "\n".join(BANNER) + "\n\n Date: 15/12/2026  Time:  2:00\n\n"
    con = banner_text + "Press <ENTER> to continue"
    log = ("\n\n" + RULE61 + "\n" + RULE61 + "\n ##                    NEW KX ANALYSIS                      ##\n" +
           RULE61 + "\n" + RULE61 + "\n\n") + banner_text
    con += ("\n The data are assumed to be in a file with the standard KX\n"
            " format.  If the file is not ready then quit this module and\n"
            " prepare the file.\n\n Continue (y/n)? ")
    con += "\n Name of input file? " + "\n Are you sure (y/n)? "
    display = ("\n Data: " + title[:20].ljust(20) + "  # Cases:" + I(NCASE, 4) + "  # Var:" + I(NVAR, 3) +
               "  This case:" + I(1, 3) + "\n " + "=" * 75 + "\n")
    display += case_values(values[0]) + " " + "=" * 75 + "\n"
    con += display
    log += display
    con += " Look at another case (L), analyse data (A) or quit (Q)? "
    for _ in refused_nx:
        con += "\n How many X variables (1-" + I(MAXX, 2) + ")? Out of allowable range!\n"
    con += "\n How many X variables (1-" + I(MAXX, 2) + ")? "
    con += ("\n Choose which of the input variables (i.e., which columns in\n"
            " the data) to use in the regression:\n\n Regression     Input\n   variable  variable\n"
            " ====================\n")
    for j in range(1, NX + 1):
        con += "    X(" + I(j, 2) + ")?        "
    con += "        Y?        "
    summary = (" Y variable is number" + I(Y, 4) + " in the data and the X variable(s)\n is/are numbers" +
               "".join(I(v, 4) for v in XS) + "\n")
    con += " ====================\n\n" + summary
    con += "\n Okay (y/n)? "
    log += "\n" + summary
    table = "\n Data for Regression Analysis\n Case         Y     X Variable(s)\n " + "=" * 74 + "\n"
    con += table
    log += table
    for i in range(1, NCASE + 1):
        vals = [values[i - 1][Y - 1]] + [values[i - 1][x - 1] for x in XS]
        line = I(i, 5) + "".join(E(v, 10, 3) for v in vals[:7]) + "\n"
        for at in range(7, len(vals) + 1, 6):
            if at == len(vals) and len(vals) > 7:
                break
            line += " " * 15 + "".join(E(v, 10, 3) for v in vals[at:at + 6]) + "\n"
        con += line
        log += line
    con += " " + "=" * 74 + "\n\n"
    log += " " + "=" * 74 + "\n\n"
    con += "Press <ENTER> to continue"
    con += "\n Number of randomizations required? "
    con += ("\n Choose method of randomization:\n\n (Y) Randomize Y values\n"
            " (R) Randomize regression residuals\n\n Choice (Y or R)? ")
    log += "\n Y values are randomized\n" if method == "Y" else "\n Regression residuals are randomized\n"
    con += SKIP_QUESTION
    con += "\n Random number seed (1-30000)? "
    log += settings_log(NRAND, ISKIP, ISEED)

    block = model.run(os.path.join(folder, "files", "data.dat"), XS, Y, NRAND, ISKIP, 1 if method == "Y" else 2,
                      ISEED)
    # The block starts with the empty line that ends the seed prompt on the
    # console (an empty line in the run log); PAUSE stands for the pause
    # after the observed table, which the run log does not receive.
    at = block.index("PAUSE")
    first, rest = block[:at], block[at + 1:]
    con += "\n" + "\n".join(first[1:]) + "\nPress <ENTER> to continue"
    log += "\n".join(first) + "\n"
    # The rest: the listing heading, whose leading line end ends the pause's
    # line on the console and is an empty line in the run log, the rows,
    # and the results; the console ends with the final pause.
    con += "\n" + "\n".join(rest) + "\nPress <ENTER> to continue"
    log += "\n" + "\n".join(rest) + "\n"
    open(os.path.join(folder, "console"), "wb").write(crlf(con))
    open(os.path.join(folder, "KX.LOG"), "wb").write(crlf(log))


def main(cases):
    rng = random.Random(20)
    wide = [[rng.randint(-20, 20) for _ in range(30)] for _ in range(25)]
    write_case(os.path.join(cases, "twenty_regressors"), "Twenty regressors", wide, [21], list(range(11, 31)), 5,
               3, 1, 4321, "Y")
    x = [2.5, 1.1, 1.2, 0.8, 3.1, 1.0, 4.3, 3.2]
    y = [5.7, 7.3, 4.4, 0.2, 1.8, 5.5, 3.4, 7.2]
    write_case(os.path.join(cases, "near_ties"), "Near ties", [[a, b] for a, b in zip(x, y)], [], [1], 2, 2000, 1000,
               16180, "Y")
    write_case(os.path.join(cases, "constant_response"), "Constant response", [[i, 5] for i in range(1, 7)], [], [1],
               2, 100, 50, 5, "Y")


if __name__ == "__main__":
    main(sys.argv[1])
