#!/usr/bin/env python3
"""An independent model of the KXDist dialogue, for expected transcripts.

Each case below is a script of what the user does (the answers typed); the
model writes what the program must show for it: the console, the run log
and the distance file, from the program's layout texts (rendered by the
reference layout model in tools/reference/kxref.py) and from distances
worked out in plain Python.  Every REAL operation is rounded to single
precision through `struct` (the double result of one +, -, x, / or square
root on floats, rounded once, is the correctly rounded single-precision
result); the SD of a standardized variable comes from two passes in double,
rounded once, its mean from the single-precision sum.  It shares no code
with the program.

    kxdist_model.py CASES_DIR

writes every case folder (answers, files/, console, KX.LOG, expect/) into
CASES_DIR.  The date line of the banner is masked by the test harness.
"""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../../tools/reference"))
from kxdialogue import MAX_NAME, NAME_TOO_LONG  # noqa: E402
from kxref import add, div, f32, mul, render, sub  # noqa: E402

PAUSE = "Press <ENTER> to continue"

NEW_ANALYSIS = (
    "(2/,' #############################################################',/,"
    "' #############################################################',/,"
    "' ##                    NEW KX ANALYSIS                      ##',/,"
    "' #############################################################',/,"
    "' #############################################################',/)"
)

BANNER = (
    "(/,' ############################################################',/,' #                          KXDist        "
    "                  #',/,' #                                                          #',/,' # The KX program for constru"
    "cting distance matrices. Data  #',/,' # on one or more variables in an KX data can be used to    #',/,' # produc"
    "e distances between cases.  The distances can be   #',/,' # (1) Euclidean using either standardized (mean=0, SD= 1"
    ")  #',/,' #     or unstandardized variable values,                   #',/,' # (2) the variable values for a case"
    " can be treated as     #',/,' #     proportions with the distances being half the sum of #',/,' #     absolute p"
    "roportion differences, or                  #',/,' # (3) the distances can represent sample differences with  #',/"
    ",' #     0 for cases in different samples and 1/(n-1) for two #',/,' #     cases in the same sample.             "
    "               #',/,' #                                                          #',/,' # The input data are in th"
    "e standard KX format with up to  #',/,' # 250 rows (cases) and up to 100 columns (variables).      #',/,' #     "
    "                                                     #',/,' #                                                   "
    "       #',/,' #                 Version 2.13 (June, 2011)                #',/,' ##################################"
    "##########################',2/,' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)"
)

CONTINUE = (
    "(/,' The data are assumed to be in an KX file with the standard',/,' format.  If this file is not ready then quit"
    " this module and',/,' prepare the data file.',2/,' Continue (y/n)? ',$)"
)

OWN_EXPLANATION = (
    "(/,' This program is intended for the construction of a data file',/,' in which each of the columns holds the dis"
    "tances in a',/,' different distance matrix, in the order D(2,1), D(3,1),',/,' D(3,2), D(4,1), D(4,2), D(4,3), D(5"
    ",1), ..., where D(i,j)',/,' is the distance from case i to another case j.  Starting',/,' with an empty file, the"
    " columns are added one by one using',/,' the data in a standard KX file to calculate distances.',2/,' After deter"
    "mining the values in a column, there is the',/,' opportunity to either add another column or save the file',/,' o"
    "f distances as it stands.  The maximum number of cases is',/,' 250.')"
)

CASE_DISPLAY = (
    "(/,' Data: ',A,'   # Cases:',I4,'   # Variables:',I3,'  This',' case:',I3,/,' ',75('-'),/,"
    "4(4X,'V',I2,G12.4,:))"
)
CASE_RULE = "(1X,75('-'))"

COLUMN_MENU = (
    "(/,' Currently the distance file contains',I3,' distance(s).',2/,' (C) Construct another column of distances',/,"
    "' (S) Save the distance file and quit',2/,' Choice (C or S)? ',$)"
)

DIST_EXPLANATION = (
    "(/,' Distance variable',I3,' is being calculated and the type of',/,' distance to be used must be chosen.  If X(I"
    ",J) denotes the',/,' value of variable X(J) for case I in the input data, then',/,' the squared Euclidean distance"
    " between cases I and K is',2/,'            d(I,K)^2 = Sum[{X(I,J)-X(K,J)}^2],',2/,' summed over J.  If the X(I,J"
    ") values are proportions that',/,' add to 1 for each case, i.e. summed over J, then the',/,' proportion distance "
    "is',2/,'           d(I,K) = 0.5*Sum[Abs{X(I,J)-X(K,J)}],',2/,' again summed over J.  Standardization for Euclide"
    "an',/,' distances means that X(J) has a mean of 0 and a variance of',/,' 1 over all cases.  For proportion distan"
    "ces X(I,J) values',/,' are always scaled so that they sum to 1 for each case.',/,' the X(I,J) values can therefo"
    "re be percentages or counts.',2/,' All distances can be stored as reciprocals and/or a maximum',/,' can be set fo"
    "r the stored distance.',/)"
)

TYPE_MENU = (
    "(/,' Distances can also represent sample differences as often',/,' recommended for the multi-response permutatio"
    "n procedure.',/,' Then the generated matrix contains 0 for two cases in',/,' different samples and 1/(n-1) for t"
    "wo cases in a sample',/,' of size n.  For this option, one of the columns in the input',/,' data must contain sa"
    "mple numbers 1, 2, ...  Up to 100 samples',/,' are allowed.',2/,' The following choices are available for distan"
    "ces:',2/,' (0) None (return to last menu)',/,' (1) Euclidean',/,' (2) Euclidean on standardized data',/,' (3) Squ"
    "ared Euclidean',/,' (4) Squared Euclidean on standardized data',/,' (5) Proportion distance',/,' (6) sample diffe"
    "rences for the multi-response permutation',/,'     procedure',2/,' Choice (0-6)? ',$)"
)

CHOOSE = (
    "(/,' Variable(s) to be used for the distance must now be chosen.',/,' With sample differences for the multi-resp"
    "onse permutation',/,' procedure the variable to be chosen gives sample numbers for',/,' the cases.',2/)"
)

SAVE_EXPLANATION = (
    "(/,' Name of the output file for distances must now be chosen.',/,' This can be up to 50 characters long includi"
    "ng the directory',/,' name and an extension.  The extension DIS is recommended,',/,' e.g. KX-OUT.DIS.  However a"
    "ny other extension allowed by DOS',/,' can be used.',2/,' File name? ',$)"
)


def sqrt(a):
    return f32(math.sqrt(a))


def read_values(text):
    """Title, counts and values of a KX data file (blanks and commas apart)."""
    lines = text.split("\n")
    title = lines[0][:20].ljust(20)
    tokens = " ".join(lines[1:]).replace(",", " ").split()
    ncase, nvar = int(tokens[0]), int(tokens[1])
    vals = [f32(float(t)) for t in tokens[2:2 + ncase * nvar]]
    x = [vals[i * nvar:(i + 1) * nvar] for i in range(ncase)]
    return title, ncase, nvar, x


class Abandon(Exception):
    pass


class Session:
    """One run: what is typed, and what the console, the run log and the
    files written must hold."""

    def __init__(self, data_name, data_text):
        self.files = {data_name: data_text}
        self.links = {}  # name -> what the link in files/ leads to
        self.answers = []
        self.con = []
        self.log = []
        self.expect = {}
        self.exit = None
        self.log.append(render(NEW_ANALYSIS))

    # Destinations.
    def both(self, layout, *values):
        text = render(layout, *values)
        self.con.append(text)
        self.log.append(text)

    def console(self, layout, *values):
        self.con.append(render(layout, *values))

    def pause(self, typed=""):
        self.con.append(PAUSE)
        self.answers.append(typed)

    def type(self, answer):
        self.answers.append(answer)

    # The intake.
    def start(self, data_name, continue_answer="", sure=("",)):
        self.both(BANNER, 14, 12, 2026, 15, 0)
        self.pause()
        self.console(CONTINUE)
        self.type(continue_answer)
        if continue_answer[:1] in ("N", "n"):
            return False
        self.console(OWN_EXPLANATION)
        for answer in sure:
            self.console("(/,A,$)", " Name of KX data file (with the extension)? ")
            self.type(data_name)
            self.console("(/,A,$)", " Are you sure (y/n)? ")
            self.type(answer)
        return True

    def wrong_name(self, name, retry):
        self.console("(/,A,$)", " Name of KX data file (with the extension)? ")
        self.type(name)
        self.console("(/,A,$)", " Are you sure (y/n)? ")
        self.type("")
        self.console("(/,A,/)", " Wrong file name!")
        self.console("(/,A,$)", " Do you want to try again (y/n)? ")
        self.type(retry)

    def read_data(self, data_name):
        self.title, self.ncase, self.nvar, self.x = read_values(self.files[data_name])

    def opened(self, data_name):
        """The intake of a file that opens at the first try, up to the
        first case display."""
        self.start(data_name)
        self.read_data(data_name)
        self.show_case(1)

    def case_values(self, icase):
        v = [self.title, self.ncase, self.nvar, icase]
        for j in range(self.nvar):
            v += [j + 1, self.x[icase - 1][j]]
        return v

    def show_case(self, icase):
        self.both(CASE_DISPLAY, *self.case_values(icase))
        self.both(CASE_RULE)

    def case_menu(self, answer):
        self.console("(/,A,A,$)", " Look at another case (L), make distances", " (D) or Quit (Q)? ")
        self.type(answer)

    def which_case(self, answers):
        """Case numbers typed until one lies in 1..NCASE; that case is shown."""
        for a in answers:
            self.console("(/,A,$)", " Which case? ")
            self.type(str(a))
        self.show_case(int(answers[-1]))

    # The column menu.
    def column_menu(self, ncol, answer):
        self.console(COLUMN_MENU, ncol)
        self.type(answer)

    def column(self, ncol, types, recip="", dmax="0", rounds=(([], ""),)):
        """One call of the column dialogue for column number ncol: the type
        answers (types above 6 are asked again), the two option answers, and
        the rounds of the variable choice, each the Y/N answers given and the
        answer to " Okay (Y/N)? ".  Returns the column, or None when it is
        not built."""
        self.console(DIST_EXPLANATION, ncol)
        self.pause()
        for t in types:
            self.console(TYPE_MENU)
            self.type(str(t))
        itype = int(types[-1])
        if itype <= 0:
            return None
        irecip, dm = 0, 0.0
        if itype != 6:
            self.console("(/,A,$)", " Use the reciprocal distance (y/n)? ")
            self.type(recip)
            irecip = 1 if recip[:1] in ("Y", "y") else 0
            self.console("(/,A,$)", " Maximum distance (0 for none)? ")
            self.type(dmax)
            dm = 0.0 if dmax == "/" else f32(float(dmax))  # "/" leaves the 0.0 set before
            if dm < 0:
                dm = 0.0
        chosen = self.choose(itype, rounds)
        try:
            x1 = self.prepare(itype, chosen)
            return self.distances(ncol, itype, irecip, dm, x1)
        except Abandon:
            return None

    def choose(self, itype, rounds):
        for answers, okay in rounds:
            self.console(CHOOSE)
            chosen = []
            asked = 0
            for j, a in zip(range(1, self.nvar + 1), answers):
                asked += 1
                self.console(CASE_DISPLAY, *self.case_values(1))
                self.console(CASE_RULE)
                self.console("(/,A,I3,A,$)", " Use variable", j, " (Y/N)? ")
                self.type(a)
                if a[:1] in ("Y", "y"):
                    chosen.append(j)
                    if itype == 6:
                        break
            assert asked == len(answers), "answers of a round"
            if not chosen:
                self.console("(/,A)", " No variables chosen!")
                self.pause()
                continue
            self.both("(/,' Variable(s) chosen for use are:',/,(25I3))", *chosen)
            self.console("(/,A,$)", " Okay (Y/N)? ")
            self.type(okay)
            if okay[:1] not in ("N", "n"):
                return chosen
        raise AssertionError("no round ends the choice")

    def abandon(self, message):
        self.console("(/,A)", message)
        self.pause()
        raise Abandon

    def prepare(self, itype, chosen):
        x1 = [[self.x[i][j - 1] for j in chosen] for i in range(self.ncase)]
        n = self.ncase
        self.sizes = None
        if itype in (2, 4):
            for col in range(len(chosen)):
                vals = [x1[i][col] for i in range(n)]
                s1 = 0.0
                for v in vals:
                    s1 = add(s1, v)  # REAL, in case order
                m32 = div(s1, f32(n))
                mean = sum(vals) / n  # double, in case order, for the SD only
                ss = 0.0
                for v in vals:
                    ss += (v - mean) * (v - mean)
                sd32 = f32(math.sqrt(ss / n))
                if sd32 == 0:
                    self.abandon(" Variable with SD of 0 cannot be standardized!")
                for i in range(n):
                    x1[i][col] = div(sub(x1[i][col], m32), sd32)
            self.both("(/,A)", " Standardized data used")
        elif itype == 5:
            for i in range(n):
                t = 0.0
                for v in x1[i]:
                    if v < f32(-1.0e-6):
                        self.abandon(" Negative data not allowed for proportions!")
                    t = add(t, v)
                if t == 0:
                    self.abandon(" Case with a sum of 0 not allowed for proportions!")
                x1[i] = [div(v, t) for v in x1[i]]
        elif itype == 6:
            sizes = [0] * 101
            for i in range(n):
                v = x1[i][0]
                s = round(v)
                if s < 1 or s > 100 or abs(v - s) > f32(1.0e-4):
                    self.both("(/,A)", " Sample numbers not allowed!")
                    self.pause()
                    raise Abandon
                x1[i][0] = float(s)
                sizes[s] += 1
            nsamp = max(int(x1[i][0]) for i in range(n))
            pairs = []
            for j in range(1, nsamp + 1):
                pairs += [j, sizes[j]]
            self.both("(/,' SAMPLE SIZES',/,7(I6,I4))", *pairs)
            self.pause()
            self.sizes = sizes
        return x1

    def distances(self, ncol, itype, irecip, dmax, x1):
        self.both("(/,A,I3)", " DISTANCE MATRIX", ncol)
        col = []
        for i in range(2, self.ncase + 1):
            row = []
            for j in range(1, i):
                a, b = x1[i - 1], x1[j - 1]
                t = 0.0
                if itype <= 4:
                    for u, v in zip(a, b):
                        d = sub(u, v)
                        t = add(t, mul(d, d))
                elif itype == 5:
                    for u, v in zip(a, b):
                        t = add(t, abs(sub(u, v)))
                elif a[0] == b[0]:
                    t = div(1.0, float(self.sizes[int(a[0])] - 1))
                d = sqrt(t) if itype in (1, 2) else (mul(0.5, t) if itype == 5 else t)
                if irecip and d <= f32(1.0e-6):
                    if dmax > 0:
                        d = dmax
                    else:
                        self.abandon(" Reciprocal of 0 not allowed!")
                elif irecip:
                    r = div(1.0, d)
                    d = dmax if dmax > 0 and r >= dmax else r
                elif dmax > 0 and d >= dmax:
                    d = dmax
                if not math.isfinite(d):
                    self.abandon(" Distances too large for the distance file!")
                row.append(d)
            self.both("(7G11.3,:)", *row)
            col += row
        return col

    # Ends.
    def no_file(self):
        self.both("(/,' No distances have been calculated so no file is saved!')")
        self.pause()

    def save(self, names, columns, refused=(), cannot_open=(), full=()):
        """The save dialogue: every name typed in turn; a name longer than
        MAX_NAME characters (trailing blanks removed) gets the notice that
        refuses it, one in `refused` the refusal of the data file and the run
        log, one in `cannot_open` the retry question (answered from
        cannot_open[name]); the last name opens.  A name in `full` is a file
        on a full disk: it opens, but the distances do not reach it."""
        for name in names:
            self.console(SAVE_EXPLANATION)
            self.type(name)
            name = name.rstrip(" ")
            if len(name) > MAX_NAME:
                self.console("(/,A)", NAME_TOO_LONG)
                self.pause()
                continue
            if name in refused:
                self.console("(/,A)", " The data file and KX.LOG cannot be replaced!")
                self.pause()
                continue
            if name in cannot_open:
                self.console("(/,' File cannot be opened.  Try a new name (Y/N)? ')")
                self.type(cannot_open[name])
                if cannot_open[name][:1] in ("N", "n"):
                    return
                continue
            if name in full:
                self.links[name] = "/dev/full"
                self.both("(/,A)", " The distance file could not be written!")
                self.pause()
                self.exit = 1  # a run that could not write its file
                return
            self.expect[name] = self.distance_file(columns)
            self.both("(/,' Distances are saved in the file ',A)", name.ljust(50))
            self.pause()
            return

    def distance_file(self, columns):
        ndist = len(columns[0])
        text = render("(' DISTANCES FROM: ',A,/,I5,',',I5)", self.title, ndist, len(columns))
        for k in range(ndist):
            items = []
            for c in columns[:-1]:
                items += [c[k], ","]
            items.append(columns[-1][k])
            text += render("(10(G10.4,:,A))", *items)
        return text + " \n"

    def write(self, folder):
        os.makedirs(os.path.join(folder, "files"), exist_ok=True)
        crlf = lambda s: s.replace("\n", "\r\n").encode("latin-1")  # noqa: E731
        for name, text in self.files.items():
            os.makedirs(os.path.dirname(os.path.join(folder, "files", name)), exist_ok=True)
            with open(os.path.join(folder, "files", name), "w", newline="\n") as f:
                f.write(text)
        for name, target in self.links.items():
            path = os.path.join(folder, "files", name)
            if os.path.lexists(path):
                os.remove(path)
            os.symlink(target, path)
        with open(os.path.join(folder, "answers"), "w", newline="\n") as f:
            f.write("".join(a + "\n" for a in self.answers))
        with open(os.path.join(folder, "console"), "wb") as f:
            f.write(crlf("".join(self.con)))
        with open(os.path.join(folder, "KX.LOG"), "wb") as f:
            f.write(crlf("".join(self.log)))
        if self.expect:
            os.makedirs(os.path.join(folder, "expect"), exist_ok=True)
            for name, text in self.expect.items():
                with open(os.path.join(folder, "expect", name), "wb") as f:
                    f.write(crlf(text))
        if self.exit is not None:
            with open(os.path.join(folder, "exit"), "w") as f:
                f.write("%d\n" % self.exit)


# ---------------------------------------------------------------------------
# The cases.

POND = """Pond survey 2011
6 5
1   1.20  12  30  5
1   0.80  20  10  0
2   2.50   0   8  7
2   3.10   4   4  4
2   2.90  35   0  1
3   1.75   6   6  6
"""


def pond_survey():
    """The main use: a look at another case, three columns of different
    types (standardized Euclidean with a maximum, proportions stored as
    reciprocals with a maximum that takes the place of the reciprocal of 0,
    sample differences), saved."""
    s = Session("pond.dat", POND)
    s.opened("pond.dat")
    s.case_menu("L")
    s.which_case([4])
    s.case_menu("d")
    s.column_menu(0, "C")
    c1 = s.column(1, ["2"], recip="n", dmax="2.5", rounds=((["n", "y", "n", "n", "y"], "y"),))
    s.column_menu(1, "c")
    c2 = s.column(2, ["5"], recip="y", dmax="50", rounds=((["n", "n", "y", "y", "y"], ""),))
    s.column_menu(2, "C")
    c3 = s.column(3, ["6"], rounds=((["y"], "y"),))
    s.column_menu(3, "S")
    s.save(["pond.dis"], [c1, c2, c3])
    return s


THREE = """Three sites, 1989
3 2
0 0
3 4
6 12
"""


def three_cases():
    """Three cases: rows (2,1), (3,1), (3,2); one column, so no comma in the
    rows; a title of 17 characters; case numbers 0 and 4 asked again; a
    mistyped file name and a name taken back."""
    s = Session("three.dat", THREE)
    s.start("three.dat", sure=("n",))
    s.wrong_name("thre.dat", "y")
    s.console("(/,A,$)", " Name of KX data file (with the extension)? ")
    s.type("three.dat")
    s.console("(/,A,$)", " Are you sure (y/n)? ")
    s.type("")
    s.read_data("three.dat")
    s.show_case(1)
    s.case_menu("x")
    s.case_menu("l")
    s.which_case([0, 4, 3])
    s.case_menu("D")
    s.column_menu(0, "")
    s.column_menu(0, "c")
    c1 = s.column(1, ["1"], recip="", dmax="-5", rounds=((["y", "y"], "y"),))
    s.column_menu(1, "s")
    s.save(["three.dis"], [c1])
    return s


def abandoned_columns():
    """Columns given up on every path, the columns already built kept: a
    type above 6 asked again; type 0; a reciprocal of 0 after one listed
    row; sample numbers that are not whole; a negative proportion; no
    variable chosen and a choice taken back; then the save dialogue refuses
    the data file and the run log, fails on a folder and saves."""
    data = """Abandoned columns
4 3
1  2   0.5
3  2.5 1.5
3  2.5 2
4 -1   2
"""
    s = Session("gone.dat", data)
    s.files["KX.LOG"] = "An earlier run\r\n"
    s.log.insert(0, "An earlier run\n")
    s.opened("gone.dat")
    s.case_menu("D")
    s.column_menu(0, "C")
    assert s.column(1, ["7", "-1"]) is None
    s.column_menu(0, "C")
    c1 = s.column(1, ["3"], recip="n", dmax="0", rounds=((["n", "n", "n"], ""), (["y", "n", "n"], "n"),
                                                          (["y", "y", "n"], "y")))
    s.column_menu(1, "C")
    assert s.column(2, ["1"], recip="y", dmax="0", rounds=((["y", "y", "n"], ""),)) is None
    s.column_menu(1, "C")
    assert s.column(2, ["6"], rounds=((["n", "n", "y"], ""),)) is None
    s.column_menu(1, "C")
    assert s.column(2, ["5"], recip="", dmax="/", rounds=((["y", "y", "y"], ""),)) is None
    s.column_menu(1, "C")
    c2 = s.column(2, ["1"], recip="y", dmax="10", rounds=((["y", "y", "n"], ""),))
    s.column_menu(2, "S")
    s.save(["gone.dat", "./KX.LOG", "archive", "gone.dis"], [c1, c2], refused=("gone.dat", "./KX.LOG"),
           cannot_open={"archive": "y"})
    s.files["archive/keep"] = ""
    return s


def wide_rows():
    """Layouts used again over several lines: 27 variables chosen (the
    chosen list runs over two lines of 25), ten cases (the rows of cases 9
    and 10 run over two lines of seven), squared distances from 1,000 up
    (exponent form), and nine samples (the sample sizes over two lines of
    seven pairs), one of them given as 3.00005."""
    samples = ["1", "2", "3.00005", "4", "5", "6", "7", "8", "9", "9"]
    rows = []
    for i in range(10):
        rows.append(" ".join(str((i * i * (j + 1) + 3 * j) % 17) for j in range(26)) + " " + samples[i])
    data = "Wide rows\n10 27\n" + "\n".join(rows) + "\n"
    s = Session("wide.dat", data)
    s.opened("wide.dat")
    s.case_menu("D")
    s.column_menu(0, "C")
    c1 = s.column(1, ["3"], recip="n", dmax="0", rounds=((["y"] * 27, "y"),))
    s.column_menu(1, "C")
    c2 = s.column(2, ["6"], rounds=((["n"] * 26 + ["y"], "y"),))
    s.column_menu(2, "S")
    s.save(["wide.dis"], [c1, c2])
    return s


def distances_too_large():
    """Squares beyond the range of single precision: the squared Euclidean
    distances of 0, 1e20 and -1e20 are all infinite, so that column is given
    up after its heading, with no row listed; the standardized column built
    before it is kept and saved alone."""
    s = Session("big.dat", "Big values\n3 1\n0\n1e20\n-1e20\n")
    s.opened("big.dat")
    s.case_menu("D")
    s.column_menu(0, "C")
    c1 = s.column(1, ["2"], recip="n", dmax="0", rounds=((["y"], ""),))
    s.column_menu(1, "C")
    assert s.column(2, ["3"], recip="n", dmax="0", rounds=((["y"], ""),)) is None
    s.column_menu(1, "S")
    s.save(["big.dis"], [c1])
    return s


def no_file():
    """Save at the first column menu: no file."""
    s = Session("three.dat", THREE)
    s.opened("three.dat")
    s.case_menu("d")
    s.column_menu(0, "s")
    s.no_file()
    return s


def one_column_at_save():
    """Three cases, one column of squared Euclidean distances, then S."""
    s = Session("three.dat", THREE)
    s.opened("three.dat")
    s.case_menu("D")
    s.column_menu(0, "C")
    c1 = s.column(1, ["4"], recip="n", dmax="0", rounds=((["y", "n"], ""),))
    s.column_menu(1, "S")
    return s, c1


def cannot_save():
    """A name that cannot be opened, and no new name: the columns are lost,
    nothing is written."""
    s, c1 = one_column_at_save()
    s.save(["no/such/folder/x.dis"], [c1], cannot_open={"no/such/folder/x.dis": "n"})
    return s


def distance_file_cannot_be_written():
    """The distance file on a full disk (a link to /dev/full): it opens, but
    the distances do not reach it; that is said, never "saved"."""
    s, c1 = one_column_at_save()
    s.save(["three.dis"], [c1], full={"three.dis"})
    return s


def name_too_long():
    """A name of 57 characters beside a file named by its first 50: the name
    is refused, then the question again; the file of 50 characters is left
    as it was, the long name never made.  A name of 50 characters with
    trailing blanks is taken."""
    s, c1 = one_column_at_save()
    long_name = "distances_for_the_mantel_regression_of_the_ponds_2011.dis"
    s.files[long_name[:50]] = "an earlier file of 50 characters"
    s.expect[long_name[:50]] = s.files[long_name[:50]]
    s.save([long_name, "distances_for_the_mantel_regression_of_ponds_1.dis" + "   "], [c1])
    return s


def count_refused(name, counts, message):
    def case():
        s = Session("counts.dat", "Counts\n%s\n" % counts)
        s.start("counts.dat")
        s.console("(/,A,/)", message)
        s.pause()
        s.exit = 1  # the counts refused: the run cannot go on
        return s
    case.__name__ = name
    return case


def no_continue():
    """N to the first question ends the run at once."""
    s = Session("three.dat", THREE)
    s.start("three.dat", continue_answer="n")
    return s


CASES = {
    "pond_survey": pond_survey,
    "three_cases": three_cases,
    "abandoned_columns": abandoned_columns,
    "wide_rows": wide_rows,
    "distances_too_large": distances_too_large,
    "no_file_without_columns": no_file,
    "cannot_save": cannot_save,
    "distance_file_cannot_be_written": distance_file_cannot_be_written,
    "name_too_long": name_too_long,
    "count_two_cases": count_refused("two", "2 3", " Too few or too many cases!"),
    "count_251_cases": count_refused("many", "251 1", " Too few or too many cases!"),
    "count_no_variables": count_refused("none", "5 0", " Too few or too many variables!"),
    "count_101_variables": count_refused("wide", "5 101", " Too few or too many variables!"),
    "no_continue": no_continue,
}


def main(argv):
    if len(argv) != 2:
        sys.exit(__doc__)
    for name, make in CASES.items():
        make().write(os.path.join(argv[1], name))


if __name__ == "__main__":
    main(sys.argv)
