// KXRegr: multiple regression with t-values, sequential extra-sum-of-squares
// F-values and the overall F, tested by randomizing the Y values or the
// regression residuals.
#include "array.h"
#include "intake.h"
#include "memory.h"
#include "mulreg.h"
#include "settings.h"
#include "user_words.h"

using namespace kx;

namespace {

// A Fortran-style format handed to the intake as its banner; its closing line takes five integers
// for the date and the time, in the order I2, I2, I4, I2, I2.
const char* const kBanner =
    "(/,' #############################################################',/,"
    "' #                         KXRegr                            #',/,"
    "' #                                                           #',/,"
    "' # The KX module to carry out multiple regression with       #',/,"
    "' # significance levels determined by randomization.  The     #',/,"
    "' # equation Y = b(0) + b(1)*X(1) + ... + b(p)*X(p) is        #',/,"
    "' # estimated.  The test statistics considered are:           #',/,"
    "' #                                                           #',/,"
    "' # (a) t(i) = b(i)/SE{b(i)}, i = 1 to p;                     #',/,"
    "' #                                                           #',/,"
    "' # (b)        {Extra SS for X(i)|X(1)-X(i-1)}                #',/,"
    "' #     F(i) = -------------------------------, i = 1 to p;   #',/,"
    "' #               {MSE for full equation}                     #',/,"
    "' #                                                           #',/,"
    "' # (c) F(MSR) = MSR/MSE;                                     #',/,"
    "' #                                                           #',/,"
    "' # MSE = error mean square and MSR = regression mean square. #',/,"
    "' # Either Y values or residuals can be randomized. Output    #',/,"
    "' # is sent to KX.LOG.                                        #',/,"
    "' #                                                           #',/,"
    "' # There can be up to 50,000 values in the input file and up #',/,"
    "' # to 5,000 cases and 20 variables for the randomization     #',/,"
    "' # test.                                                     #',/,"
    "' #                                                           #',/,"
    "' #                                                           #',/,"
    "' #                 Version 2.1 (June, 2011)                  #',/,"
    "' #############################################################',2/,"
    "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";

// The regressors and the response chosen from the data-file variables:
// IV(1..NX) for X(1)..X(NX), IV(NX+1) for Y.  Returns NX.  An answer that
// leaves a number unchanged keeps the one given before (0 at the start).
int chooseVariables(int NVAR, Vec<int>& IV) {
    // One data variable must be left for Y, and X has 20 columns: with NVAR 5 this gives 4, with
    // NVAR 50 it gives 20.
    const int MAXX = NVAR - 1 < 20 ? NVAR - 1 : 20;
    // Starting at 0 means an unchanged first answer keeps NX out of range, so the question is
    // asked again.
    int NX = 0;
    while (true) {
        // Asks until NX lies in 1..MAXX, warning on each answer outside it.
        while (true) {
            out.con("(/,A,I2,A,$)", " How many X variables (1-", MAXX, ")? ");
            readInto(NX);
            if (NX >= 1 && NX <= MAXX) break;
            freeWriteConsole("Out of allowable range!");
        }

        // Repeats the whole table until every choice is in range and no data variable is used
        // twice.
        while (true) {
            out.con(
                "(/,' Choose which of the input variables (i.e., which columns in',/,"
                "' the data) to use in the regression:',2/,' Regression     Input',/,"
                "'   variable  variable',/,' ====================')");
            bool ok = true;
            // The first out-of-range X answer stops the loop, so Y is never asked and the table
            // starts again after the pause.
            for (int J = 1; J <= NX && ok; ++J) {
                out.con("(A,I2,A,$)", "    X(", J, ")?        ");
                readInto(IV(J));
                ok = IV(J) >= 1 && IV(J) <= NVAR;
            }
            if (ok) {
                out.con("(A,$)", "        Y?        ");
                readInto(IV(NX + 1));
                ok = IV(NX + 1) >= 1 && IV(NX + 1) <= NVAR;
            }
            // Checks every pair among the NX + 1 choices, the Y entry included, so Y may not
            // repeat one of the X variables.
            for (int I = 1; I <= NX + 1 && ok; ++I)
                for (int J = I + 1; J <= NX + 1 && ok; ++J) ok = IV(I) != IV(J);
            if (ok) break;
            out.con("(/,A,/)", " Input variable used twice or out of range!");
            pause("Press <ENTER> to continue");
        }

        // Y goes first because the format takes one I4 for Y and then up to 20 I4 fields for the X
        // variables.
        Values chosen;
        chosen << IV(NX + 1);
        for (int J = 1; J <= NX; ++J) chosen << IV(J);
        out.con(
            "(' ====================',2/,' Y variable is number',I4,' in the data and the X variable(s)',/,"
            "' is/are numbers',20I4)",
            chosen);
        out.con("(/,A,$)", " Okay (y/n)? ");
        // An answer of N starts again from the number of X variables; any other answer accepts,
        // and only an accepted choice is written to the log.
        if (isLetter(readAnswer1(), 'N')) continue;
        out.log("(/,' Y variable is number',I4,' in the data and the X variable(s)',/,' is/are numbers',20I4)",
                chosen);
        return NX;
    }
}

}  // namespace

int main() {
    // The sizes are the program's limits: 50,000 read values, one case of up to 50 variables in V,
    // and IV holding 20 X numbers plus Y.
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> V("V", 50);
    Vec<int> IV("IV", 21);
    Mat<Real> X("X", 5000, 20);
    Vec<Real> Y("Y", 5000);

    IntakeConfig cfg;
    cfg.banner = kBanner;
    cfg.explanation =
        "(/,' The data are assumed to be in a file with the standard KX',/,"
        "' format.  If the file is not ready then quit this module and',/,"
        "' prepare the file.',2/,' Continue (y/n)? ',$)";
    cfg.namePrompt = " Name of input file? ";
    cfg.confirm = ConfirmRule::NoAsksAgain;
    cfg.failMessage = " Wrong file name!";
    cfg.failLayout = "(/,A,/)";
    cfg.retryPrompt = " Try again (y/n)? ";
    cfg.retry = RetryRule::NoStops;
    cfg.closeAfterRead = false;
    // Cases and variables are checked against 2..5000 and 2..50, the sizes of X, Y and V.
    cfg.checks = {{CountCheck::Count::Cases, 2, 5000, CountCheck::Reaction::FreeFormPause,
                   "Number of input cases outside range 2 to 5000!", nullptr, "Press <ENTER> to Continue"},
                  {CountCheck::Count::Variables, 2, 50, CountCheck::Reaction::FreeFormPause,
                   "Number of input variables outside range 2 to 50!", nullptr, "Press <ENTER> to Continue"}};
    cfg.readValues = intoVector(DATA);
    cfg.caseDisplay =
        "(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('='),/,4(4X,'V',I2,G12.4,:))";
    // V receives one case from DATA at a time, for the case display.
    cfg.caseValues = caseFromVector(DATA, V);
    cfg.closingRule = "(1X,75('='))";
    cfg.menuLayout = "(' Look at another case (L), analyse data (A) or quit (Q)? ',$)";
    cfg.menuTexts = {};
    cfg.analysisLetter = 'A';
    Intake in = runIntake(cfg);
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    const int NX = chooseVariables(NVAR, IV);

    out.both("(/,' Data for Regression Analysis',/,' Case         Y     X Variable(s)',/,' ',74('='))");
    Values row;
    for (int I = 1; I <= NCASE; ++I) {
        for (int J = 1; J <= NX; ++J) X(I, J) = caseValue(DATA, NCASE, NVAR, I, IV(J));
        Y(I) = caseValue(DATA, NCASE, NVAR, I, IV(NX + 1));
        row.clear();
        row << I << Y(I);
        for (int J = 1; J <= NX; ++J) row << X(I, J);
        // I5 and then seven E10.3 fields: the case number, Y and up to six X values on the first
        // line, then six per line after 15 spaces; with NX = 20 the lines hold 6, 6, 6 and 2 X
        // values.
        out.both("(I5,7E10.3,/,(15X,6E10.3))", row);
    }
    out.both("(1X,74('='),/)");
    pause("Press <ENTER> to continue");

    const int NRAND = askNRAND({"(/,A,$)", " Number of randomizations required? "}, NrandCheck::SetToOne);
    int IOPT;
    // Only Y or R leaves the loop; any other answer shows the choice again without a message.
    while (true) {
        out.con(
            "(/,' Choose method of randomization:',2/,' (Y) Randomize Y values',/,"
            "' (R) Randomize regression residuals',2/,' Choice (Y or R)? ',$)");
        char ans = readAnswer1();
        if (isLetter(ans, 'Y')) {
            // IOPT 1 randomizes the Y values and IOPT 2 the regression residuals; MULREG receives
            // it.
            IOPT = 1;
            out.log("(/,A)", " Y values are randomized");
            break;
        }
        if (isLetter(ans, 'R')) {
            IOPT = 2;
            out.log("(/,A)", " Regression residuals are randomized");
            break;
        }
    }
    const int ISKIP = askSKIP({"(/,' You must define the SKIP factor.  For example, SKIP = 1 means',/,"
                               "' print for every randomization; SKIP = 10 means print every',/,"
                               "' tenth result, etc.',2/,' Value of SKIP (1-1000)? ',$)"});
    const int ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::ClampTruncate);
    // The settings are logged once all three are known, before any test output.
    out.log(kSettingsEcho, NRAND, ISKIP, ISEED);

    const MemoryFor memory("the test");
    // MULREG works on the first NCASE rows and NX columns of X and on the first NCASE values of Y.
    MULREG(NCASE, NX, X, Y, NRAND, ISKIP, IOPT);
    stop();
}
