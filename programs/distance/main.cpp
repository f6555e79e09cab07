// KXDist: the start-up and data-file intake, then the menu of distance
// columns, which adds one column after the other, and the save dialogue,
// which writes them all as one distance file.
#include "array.h"
#include "dist.h"
#include "intake.h"
#include "io.h"
#include "memory.h"
#include "save.h"

using namespace kx;
using namespace kx::dist;

namespace {

// Fills the intake's settings; the reading of values and the case display both go through X, the
// same matrix main later passes to DIST.
IntakeConfig intakeConfig(Mat<Real>& X) {
    IntakeConfig cfg;
    cfg.banner =
        "(/,' ############################################################',/,"
        "' #                          KXDist                          #',/,"
        "' #                                                          #',/,"
        "' # The KX program for constructing distance matrices. Data  #',/,"
        "' # on one or more variables in an KX data can be used to    #',/,"
        "' # produce distances between cases.  The distances can be   #',/,"
        "' # (1) Euclidean using either standardized (mean=0, SD= 1)  #',/,"
        "' #     or unstandardized variable values,                   #',/,"
        "' # (2) the variable values for a case can be treated as     #',/,"
        "' #     proportions with the distances being half the sum of #',/,"
        "' #     absolute proportion differences, or                  #',/,"
        "' # (3) the distances can represent sample differences with  #',/,"
        "' #     0 for cases in different samples and 1/(n-1) for two #',/,"
        "' #     cases in the same sample.                            #',/,"
        "' #                                                          #',/,"
        "' # The input data are in the standard KX format with up to  #',/,"
        "' # 250 rows (cases) and up to 100 columns (variables).      #',/,"
        "' #                                                          #',/,"
        "' #                                                          #',/,"
        "' #                 Version 2.13 (June, 2011)                #',/,"
        "' ############################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    cfg.explanation = kUsualExplanation;
    cfg.afterExplanation = [] {
        out.con(
            "(/,' This program is intended for the construction of a data file',/,"
            "' in which each of the columns holds the distances in a',/,"
            "' different distance matrix, in the order D(2,1), D(3,1),',/,"
            "' D(3,2), D(4,1), D(4,2), D(4,3), D(5,1), ..., where D(i,j)',/,"
            "' is the distance from case i to another case j.  Starting',/,"
            "' with an empty file, the columns are added one by one using',/,"
            "' the data in a standard KX file to calculate distances.',2/,"
            "' After determining the values in a column, there is the',/,"
            "' opportunity to either add another column or save the file',/,"
            "' of distances as it stands.  The maximum number of cases is',/,"
            "' 250.')");
    };
    cfg.namePrompt = " Name of KX data file (with the extension)? ";
    // The confirmation, the failed open (" Wrong file name!" between empty
    // lines, " Do you want to try again (y/n)? ") and the data file left
    // open to the end are the intake's usual ones.
    cfg.checks = {{CountCheck::Count::Cases, 3, MAXCASE, CountCheck::Reaction::LayoutPause,
                   " Too few or too many cases!", "(/,A,/)", "Press <ENTER> to continue"},
                  {CountCheck::Count::Variables, 1, MAXVAR, CountCheck::Reaction::LayoutPause,
                   " Too few or too many variables!", "(/,A,/)", "Press <ENTER> to continue"}};
    // Values are read into X, and the case display takes its values from the same X, with
    // kCaseDisplay putting four values to a line.
    cfg.readValues = intoMatrix(X);
    cfg.caseDisplay = kCaseDisplay;
    cfg.caseValues = caseFromMatrix(X);
    cfg.closingRule = kCaseRule;
    cfg.menuTexts = {" Look at another case (L), make distances", " (D) or Quit (Q)? "};
    // D at the case menu ends the intake and leads on to the column menu.
    cfg.analysisLetter = 'D';
    return cfg;
}

}  // namespace

// Runs the intake, then the column menu until S, then the save; X and D live for the whole run
// because each column is computed from X into the next column of D.
int main() {
    Mat<Real> X("X", MAXCASE, MAXVAR);
    // 31125 rows, the pairs of 250 cases, by 10 columns; row K holds pair K in the distance order
    // and column L the L-th distance matrix.
    Mat<Real> D("D", MAXDIST, MAXCOL);

    Intake in = runIntake(intakeConfig(X));
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    // The column menu: columns are added until the user saves.
    const int NDIST = NCASE * (NCASE - 1) / 2;
    // NCOL counts complete columns only; DIST raises it when a column is done and leaves it when
    // one is given up, so the next column reuses that place in D. With NCASE 3, NDIST is 3: pairs
    // (2,1), (3,1), (3,2).
    int NCOL = 0;
    while (true) {
        out.con(
            "(/,' Currently the distance file contains',I3,' distance(s).',2/,"
            "' (C) Construct another column of distances',/,"
            "' (S) Save the distance file and quit',2/,"
            "' Choice (C or S)? ',$)",
            NCOL);
        const char ANS = readAnswer1();
        if (isLetter(ANS, 'S')) break;
        // Any answer other than S or C shows the menu again.
        if (!isLetter(ANS, 'C')) continue;
        // The limit is checked before DIST, since a new column goes into column NCOL+1 of D, which
        // has MAXCOL columns.
        if (NCOL == MAXCOL) {
            out.con("(/,A)", " No more than 10 columns can be held!");
            pause("Press <ENTER> to continue");
            continue;
        }
        // The MemoryFor object lasts for the construction of one column only.
        const MemoryFor memory("the distances");
        DIST(NCASE, NVAR, X, NCOL, D, in.TITLE);
    }

    // Saving with no columns ends the run without asking for a file name.
    if (NCOL == 0) {
        out.both("(/,' No distances have been calculated so no file is saved!')");
        pause("Press <ENTER> to continue");
        stop();
    }
    // The data file's handle lets the dialogue refuse that name; saveDistances ends the run
    // itself.
    saveDistances(in.TITLE, D, NDIST, NCOL, in.file);
}
