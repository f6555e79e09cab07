"""The dialogue pieces shared by the independent models of the programs, for
working out expected transcripts: the answers of a case folder taken one line
at a time, the console and the run log as lists of texts, the letter and
number answers, the pause, the run log's NEW KX ANALYSIS box, the data-file
name dialogue, the case menu, and the I, F, E and G fields with their
infinities and not-a-number.  Shares no code with the programs.
"""
import math
import os

from kxref import fmt_e, fmt_f, fmt_g, fmt_i


# ---------------------------------------------------------------- fields

def I(v, w):
    return fmt_i(v, w)


def special(x, w):
    """The text of an infinity or a not-a-number in a field of w columns."""
    if x != x or math.isinf(x):
        t = "-nan" if x != x else ("-inf" if x < 0 else "inf")
        return "*" * w if len(t) > w else t.rjust(w)
    return None


def F(x, w, d):
    return special(x, w) or fmt_f(x, w, d)


def E(x, w, d):
    return special(x, w) or fmt_e(x, w, d)


def G(x, w, d):
    """Fixed form when x is +0 or 0.1 <= |x| + 0.5 x 10**-d < 10**d, else the E field."""
    return fmt_g(x, w, d)


def case_values(row):
    """The values of a case four to a line, each as 4X, 'V', I2, G12.4."""
    text = ""
    for j, v in enumerate(row):
        text += "    V" + I(j + 1, 2) + G(v, 12, 4)
        if j % 4 == 3 or j == len(row) - 1:
            text += "\n"
    return text


# ---------------------------------------------------------------- the dialogue

# The longest file name taken, and the notice that refuses a longer one.
MAX_NAME = 50
NAME_TOO_LONG = " File name longer than 50 characters!"

class Stop(Exception):
    """The end of the run (a stop, or the answers used up)."""


def crlf(text):
    return text.replace("\n", "\r\n").encode("latin-1")


# The box the run log receives when it is opened.
NEW_ANALYSIS = ("\n\n" + " " + "#" * 61 + "\n" + " " + "#" * 61 + "\n"
                " ##                    NEW KX ANALYSIS                      ##\n"
                + " " + "#" * 61 + "\n" + " " + "#" * 61 + "\n\n")


class Dialogue:
    """A case folder's answers and the console and run log written so far."""

    def __init__(self, folder):
        self.folder = folder
        self.answers = open(os.path.join(folder, "answers"), encoding="latin-1").read().split("\n")
        if self.answers and self.answers[-1] == "":
            self.answers.pop()
        self.con = []
        self.log = []

    def both(self, text):
        self.con.append(text)
        self.log.append(text)

    def line(self):
        if not self.answers:
            raise Stop()
        return self.answers.pop(0)

    def letter(self):
        return (self.line() + " ")[0]

    def tokens(self):
        while True:
            t = self.line().replace(",", " ").split()
            if t:
                return t

    def integer(self):
        return int(self.tokens()[0])

    def pause(self, text="Press <ENTER> to continue"):
        self.con.append(text)
        if self.answers:
            self.answers.pop(0)

    def new_analysis(self):
        """The box the run log receives when it is opened."""
        self.log.append(NEW_ANALYSIS)

    def data_file(self, prompt, retry):
        """The name of the data file until one opens: N or n to " Are you sure (y/n)? " asks
        the name again, and N or n to the retry question stops; a name longer than
        MAX_NAME characters (trailing blanks removed) is refused as one that does not
        open is, with a notice of its own.  Returns its path."""
        while True:
            self.con.append("\n" + prompt)
            name = self.line().rstrip(" ")
            self.con.append("\n Are you sure (y/n)? ")
            if self.letter() in "Nn":
                continue
            path = os.path.join(self.folder, "files", name)
            if len(name) > MAX_NAME:
                self.con.append("\n" + NAME_TOO_LONG + "\n\n")
            elif name and os.path.isfile(path):
                return path
            else:
                self.con.append("\n Wrong file name!\n\n")
            self.con.append("\n" + retry)
            if self.letter() in "Nn":
                raise Stop()

    def cases(self, display, ncase, menu, analysis):
        """The case display of case 1, then the case menu until the analysis letter; L asks
        " Which case? " until a number from 1 to ncase and shows that case."""
        icase = 1
        while True:
            display(icase)
            while True:
                self.con.append("\n" + menu)
                a = self.letter()
                if a in "Qq":
                    raise Stop()
                if a in analysis + analysis.lower():
                    return
                if a in "Ll":
                    break
            while True:
                self.con.append("\n Which case? ")
                c = self.integer()
                if 1 <= c <= ncase:
                    icase = c
                    break

    def write(self, console, log, files=None):
        """The expected console and run log (and further files into expect/) of the case."""
        open(os.path.join(self.folder, "console"), "wb").write(crlf(console))
        open(os.path.join(self.folder, "KX.LOG"), "wb").write(crlf(log))
        for name, text in (files or {}).items():
            os.makedirs(os.path.join(self.folder, "expect"), exist_ok=True)
            open(os.path.join(self.folder, "expect", name), "wb").write(crlf(text))


# ---------------------------------------------------------------- the scratch file

# The first line of the error stop when the scratch file cannot be written
# (the routine lines after it are not compared).
SCRATCH_FAILURE = "*ERR* IO-04 The scratch file could not be written"


def free_write_size(n):
    """The bytes of one free-form write of n REALs: 16 columns each, a line end
    after every 64 of them (a line holds 1024 columns) and after the last."""
    return 16 * n + 2 * ((n + 63) // 64)


class Scratch:
    """The scratch file of the matrix-regression programs under the case's
    file_size_limit (no limit when the case has none).  A column that carries
    the file past the limit ends the run with the error stop at its write: the
    columns modelled are 64 KiB or longer, more than the stream holds back, so
    they reach the file as they are written."""

    def __init__(self, folder):
        path = os.path.join(folder, "file_size_limit")
        self.limit = int(open(path).read()) if os.path.exists(path) else 0
        self.size = 0

    def afresh(self):
        self.size = 0

    def write(self, n):
        """False when the column of n values does not reach the file."""
        size = free_write_size(n)
        self.size += size
        if self.limit and self.size > self.limit:
            if size < 65536:
                raise RuntimeError("a scratch column shorter than 64 KiB failing is not modelled")
            return False
        return True


# The settings dialogue of the randomization programs: the SKIP question
# (console) and the settings line of the run log.
SKIP_QUESTION = ("\n You must define the SKIP factor.  For example, SKIP = 1 means\n"
                 " print for every randomization; SKIP = 10 means print every\n"
                 " tenth result, etc.\n\n Value of SKIP (1-1000)? ")


def settings_log(nrand, iskip, iseed):
    return ("\n Number of Randomizations =" + I(nrand, 6) + ", SKIP factor =" + I(iskip, 5) +
            "\n Random Number Seed =" + I(iseed, 6) + "\n")
