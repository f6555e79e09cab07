"""Writes one transcript case of KXAnova: the data file, the answers, and the
expected console and run log, the dialogue written line by line from the
layouts and the numbers from the independent model kxanova_model.py.

The run: banner, the data file, case 1 shown, A; the number of factors, the
factor variables and the X variable; the transformation (0 none, 1 natural
logs); the settings; the choice of what is randomized (X or R); the
analysis with its two pauses.
"""
import math
import os
import sys

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
sys.path.insert(0, os.path.join(here, "../../../../tools/reference"))
import kxanova_model as model  # noqa: E402
from kxdialogue import NEW_ANALYSIS, SKIP_QUESTION, E, I, case_values, crlf, settings_log  # noqa: E402

RULE59 = " " + "#" * 59
BOX = [RULE59,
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
       RULE59]

TRANSFORMED = {0: "", 1: "\n Natural log transformation made\n"}


def write_case(folder, filename, title, data, IV, IX, NRAND, ISKIP, ISEED, method, transform=0,
               date=" Date: 15/12/2026  Time:  2:30"):
    """data: the cases, each a list of the values as written in the file."""
    NCASE, NVAR, NF = len(data), len(data[0]), len(IV)
    os.makedirs(os.path.join(folder, "files"), exist_ok=True)
    with open(os.path.join(folder, "files", filename), "w") as f:
        f.write("%s\n%d %d\n" % (title, NCASE, NVAR))
        for r in data:
            f.write(" ".join(r) + "\n")
    answers = ["", "", filename, "", "a", str(NF)] + [str(v) for v in IV] + [str(IX), str(transform), str(NRAND),
                                                                              str(ISKIP), str(ISEED), method, "", ""]
    with open(os.path.join(folder, "answers"), "w") as f:
        f.write("\n".join(answers) + "\n")

    values = [[model.f32(float(v)) for v in r] for r in data]
    levels = [[int(model.f32(r[j - 1] + 0.5)) for j in IV] for r in values]
    x = [r[IX - 1] for r in values]
    if transform == 1:
        x = [model.f32(math.log(v)) for v in x]

    banner = "\n" + "\n".join(BOX) + "\n\n" + date + "\n\n"
    log = NEW_ANALYSIS + banner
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
    display = ("\n Data: " + title[:20].ljust(20) + "  # Cases:" + I(NCASE, 4) + "  # Var:" + I(NVAR, 3) +
               "  This case:" + I(1, 3) + "\n " + "-" * 75 + "\n")
    display += case_values(values[0]) + " " + "-" * 75 + "\n"
    con += display
    log += display
    con += "\n Look at another case (L), choose an analysis (A) or quit (Q)? "
    con += "\n Number of factors in ANOVA (1 to 3)? "
    for j in range(1, NF + 1):
        con += "\n Variable holding levels for factor" + I(j, 2) + "? "
    con += "\n Variable holding the data (X) values? "
    con += ("\n Data may be transformed if desired.  Choose from the list:\n\n"
            " (0) No transformation        (1) Natural logs\n"
            " (2) Square root              (3) Cube root\n"
            " (4) Reciprocal\n\n"
            " Choice (0,1,2,3,4)? ")
    log += TRANSFORMED[transform]
    listing = "\n       Factor levels\n Case    1    2    3           X\n ===============================\n"
    for i in range(NCASE):
        listing += I(i + 1, 5) + "".join(I(v, 5) for v in levels[i] + [0] * (3 - NF)) + E(x[i], 12, 3) + "\n"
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
    log += "\n Residuals are randomized\n" if method in "Rr" else "\n Data values are randomized\n"

    out = model.run(levels, x, NF, NRAND, ISKIP, ISEED, 2 if method in "Rr" else 1)
    # The model's lines: the table rows (the terms and the error), the
    # Levene line, the listing rows, then one significance line per term
    # and one for the Levene test when it was made.
    nt = next(k for k, line in enumerate(out) if line.startswith(" Levene test"))
    table, levene, rest = out[:nt], out[nt], out[nt + 1:]
    tested = levene != " Levene test not possible!"
    signif_lines = nt - 1 + (1 if tested else 0)
    rows, signif = rest[:len(rest) - signif_lines], rest[len(rest) - signif_lines:]
    result = ("\n ANALYSIS OF VARIANCE FOR REAL DATA\n             DF          SS          MS           F\n"
              " " + "=" * 50 + "\n" + "\n".join(table) + "\n" + levene + "\n")
    if tested:
        # The Levene line has its own layout: an empty line before and after.
        result = result[:-len(levene) - 1] + "\n" + levene + "\n\n"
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
    terms = signif[:nt - 1]
    tail += "".join(s + "\n" for s in terms)
    if tested:
        tail += "\n" + signif[-1] + "\n"
    con += tail + "Press <ENTER> to continue"
    log += tail

    open(os.path.join(folder, "console"), "wb").write(crlf(con))
    open(os.path.join(folder, "KX.LOG"), "wb").write(crlf(log))
