// KXAnova: the start-up and data-file intake, the choice of factors, data
// variable and transformation, the case listing, the randomization settings
// and the choice of what is randomized; then one randomization test.
#include <algorithm>
#include <memory>

#include "anova.h"
#include "intake.h"
#include "io.h"
#include "memory.h"
#include "settings.h"
#include "user_words.h"

using namespace kx;
using namespace kx::anova;

namespace {

IntakeConfig intakeConfig(Vec<Real>& DATA, Vec<Real>& X) {
    IntakeConfig cfg;
    cfg.logFailure = LogFailureNotice::Spaced;
    cfg.banner =
        "(/,' ###########################################################',/,"
        "' #                        KXAnova                          #',/,"
        "' #                                                         #',/,"
        "' # The KX module to carry out one to three factor analysis #',/,"
        "' # of variance and tests for unequal variances within      #',/,"
        "' # factor levels by randomization.  Either the original    #',/,"
        "' # data or the residuals can be randomized.  Output is     #',/,"
        "' # sent to KX.LOG.                                         #',/,"
        "' #                                                         #',/,"
        "' # There can be up to 50,000 values in the input file and  #',/,"
        "' # to 5,000 values for the randomization test.             #',/,"
        "' #                                                         #',/,"
        "' #                                                         #',/,"
        "' #                Version 2.3 (June, 2011)                 #',/,"
        "' ###########################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    cfg.explanation =
        "(/,' The data are assumed to be in an KX file with the standard',/,"
        "' format.  If there are NF factors then NF of the input',/,"
        "' variables must be factor levels and one must be the data',/,"
        "' to be analysed (X).  There can be up to 20 levels for each',/,"
        "' factor, and up to 5,000 values of X.',2/,"
        "' The design must be balanced if there are two or three',/,"
        "' factors.  Tests for unequal residual variation are made if',/,"
        "' there is replication.',2/,"
        "' If the data have not yet been prepared then quit this module',/,"
        "' at this point.',2/,"
        "' Continue (y/n)? ',$)";
    cfg.namePrompt = " Name of data file? ";
    // " Wrong file name!" between empty lines; N or n to the retry stops.
    cfg.retryPrompt = " Do you want to try again (y/n)?";
    cfg.closeAfterRead = true;
    // Up to 50 variables; a file of one variable cannot hold both a factor
    // and the data, so it is refused with a message of its own.
    cfg.checks = {{CountCheck::Count::Cases, 2, 5000, CountCheck::Reaction::LayoutStop,
                   " Number of cases outside range 2 to 5000!", "(/,A)"},
                  {CountCheck::Count::Variables, 1, 50, CountCheck::Reaction::LayoutStop,
                   " Number of variables outside range 1 to 50!", "(/,A)"},
                  {CountCheck::Count::Variables, 2, 50, CountCheck::Reaction::LayoutStop,
                   " Number of variables outside range 2 to 50!", "(/,A)"}};
    cfg.readValues = intoVector(DATA);
    cfg.caseDisplay =
        "(/,' Data: ',A,'  # Cases:',I4,'  # Var:',I3,'  This case:',I3,/,' ',75('-'),/,4(4X,'V',I2,G12.4,:))";
    cfg.caseValues = caseFromVector(DATA, X);
    cfg.closingRule = "(1X,75('-'))";
    cfg.menuTexts = {" Look at another case (L), choose an", " analysis (A) or quit (Q)? "};
    return cfg;
}

// Asks for a variable number until it lies in 1..NVAR.  An answer that
// leaves the number unchanged keeps the one chosen before.
void askVariable(int NVAR, Int2& IVAR, auto&& prompt) {
    while (true) {
        prompt();
        readFree(consoleIn(), IVAR);
        if (IVAR >= 1 && IVAR <= NVAR) return;
        out.con("(/,A)", " Not allowed!");
    }
}

// The number of factors and the variables holding their levels and X,
// asked afresh until no variable is used twice.
void askDesign(int NVAR, int& NF, Vec<Int2>& IV) {
    while (true) {
        while (true) {
            out.con("(/,A,$)", " Number of factors in ANOVA (1 to 3)? ");
            readInto(NF);
            if (NF >= 1 && NF <= 3) break;
            out.con("(/,A)", " Not allowed!");
        }
        for (int J = 1; J <= NF; ++J)
            askVariable(NVAR, IV(J), [J] { out.con("(/,A,I2,A,$)", " Variable holding levels for factor", J, "? "); });
        askVariable(NVAR, IV(NF + 1), [] { out.con("(/,A,$)", " Variable holding the data (X) values? "); });

        bool twice = false;
        for (int I = 1; I <= NF; ++I)
            for (int K = I + 1; K <= NF + 1; ++K)
                if (IV(I) == IV(K)) twice = true;
        if (!twice) return;
        out.con("(/,A)", " Same variable must not be used twice!");
    }
}

int askTransformation() {
    int ITRAN = 0;
    while (true) {
        out.con("(/,' Data may be transformed if desired.  Choose from the list:',2/,"
                "' (0) No transformation        (1) Natural logs',/,"
                "' (2) Square root              (3) Cube root',/,"
                "' (4) Reciprocal',2/,"
                "' Choice (0,1,2,3,4)? ',$)");
        readInto(ITRAN);
        if (ITRAN >= 0 && ITRAN <= 4) return ITRAN;
    }
}

int askWhatToRandomize() {
    while (true) {
        out.con("(/,' Choose whether to randomize:',2/,"
                "' (X) Original (or transformed) X values',/,"
                "' (R) Residuals from ANOVA model for X values',2/,"
                "' Choice (X or R)? ',$)");
        char ANS = readAnswer1();
        if (isLetter(ANS, 'X')) {
            out.log("(/,A)", " Data values are randomized");
            return 1;
        }
        if (isLetter(ANS, 'R')) {
            out.log("(/,A)", " Residuals are randomized");
            return 2;
        }
    }
}

// A level number: the value plus 0.5, truncated, in the 16-bit store.  A
// number beyond the store is held as the largest of its sign, +-32767, so
// that it stays outside the levels 1 to 20 and ends the run as any such
// level does, instead of wrapping round into them (65537 would be 1).
Int2 level(Real value) {
    return static_cast<Int2>(std::clamp(ifix(value + Real(0.5f)), -32767, 32767));
}

}  // namespace

int main() {
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> DATA1("DATA1", 50);
    Vec<Real> X("X", 5000);
    Mat<Int2> IG("IG", 5000, 3);
    Vec<Int2> IV("IV", 4);

    Intake in = runIntake(intakeConfig(DATA, X));
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    int NF = 0;
    askDesign(NVAR, NF, IV);

    int ITRAN = askTransformation();
    const char* notes[] = {" Natural log transformation made", " Square root transformation made",
                           " Cube root transformation made", " Reciprocal transformation made"};
    if (ITRAN >= 1) out.log("(/,A)", notes[ITRAN - 1]);

    // The case listing: levels and (transformed) X of every case.
    out.both("(/,'       Factor levels',/,' Case    1    2    3           X',/,' ===============================')");
    const char* failures[] = {" Log transformation not possible!", " Square root transformation not possible!",
                              " Cube root transformation not possible!", " Reciprocal transformation not possible!"};
    for (int I = 1; I <= NCASE; ++I) {
        for (int J = 1; J <= NVAR; ++J) DATA1(J) = caseValue(DATA, NCASE, NVAR, I, J);
        // A level is the value rounded to the nearest whole number.
        for (int J = 1; J <= NF; ++J) IG(I, J) = level(DATA1(IV(J)));
        X(I) = DATA1(IV(NF + 1));
        if (!transform(ITRAN, X(I))) {
            out.con("(/,A,/)", failures[ITRAN - 1]);
            pause("Press <ENTER> to continue");
            stopFailed();
        }
        out.both("(4I5,E12.3)", I, IG(I, 1), IG(I, 2), IG(I, 3), X(I));
    }

    // A number of randomizations below 1 is asked again.
    int NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain);
    int ISKIP = askSKIP({"(/,' You must define the SKIP factor.  For example, SKIP = 1 means',/,"
                         "' print for every randomization; SKIP = 10 means print every',/,"
                         "' tenth result, etc.',2/,' Value of SKIP (1-1000)? ',$)"});
    int ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::ClampRound);
    out.log(kSettingsEcho, NRAND, ISKIP, ISEED);

    int IOPT = askWhatToRandomize();

    auto S = std::make_unique<AnovaState>();
    for (int J = 1; J <= NF; ++J) S->test.levelVariable(J) = IV(J);
    const MemoryFor memory("the test");
    ANOVA(*S, IG, X, NCASE, NF, NRAND, ISKIP, IOPT);
    stop();
}
