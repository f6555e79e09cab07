// KX2Samp: the two-sample randomization test on the difference between two
// sample means, with randomization confidence limits for the difference
// between the population means.
#include "array.h"
#include "confidence.h"
#include "intake.h"
#include "io.h"
#include "memory.h"
#include "rand2s.h"
#include "settings.h"
#include "user_words.h"

using namespace kx;
using namespace kx2samp;

namespace {

IntakeConfig intakeConfig(Vec<Real>& DATA, Vec<Real>& X) {
    IntakeConfig cfg;
    cfg.banner =
        "(/,' #############################################################',/,"
        "' #                         KX2Samp                           #',/,"
        "' #                                                           #',/,"
        "' # The KX module to carry out a two sample randomization     #',/,"
        "' # test on the mean difference between two samples.  A       #',/,"
        "' # randomization confidence interval for the mean difference #',/,"
        "' # between the two source populations can also be            #',/,"
        "' # determined.  Output is sent to KX.LOG.                    #',/,"
        "' #                                                           #',/,"
        "' # There can be up to 50,000 values in the input file and up #',/,"
        "' # to 5,000 values for the randomization test.               #',/,"
        "' #                                                           #',/,"
        "' #                 Version 2.4 (June, 2011)                  #',/,"
        "' #############################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    cfg.explanation =
        "(/,' The data are assumed to be in an KX file with the standard',/,"
        "' format.  If the file is not ready then quit this module and',/,"
        "' prepare the data file.',2/,' Continue (y/n)? ',$)";
    cfg.namePrompt = " Name of data file (with the extension)? ";
    cfg.confirm = ConfirmRule::NoAsksAgain;
    cfg.failMessage = " Incorrect file name!";
    cfg.failLayout = "(/,A,/)";
    cfg.retryPrompt = " Do you want to try again (y/n)?";
    cfg.retry = RetryRule::YesRetriesNoStops;
    cfg.closeAfterRead = false;
    cfg.checks = dataNotEmptyChecks();
    cfg.readValues = intoVector(DATA);
    cfg.caseDisplay =
        "(/,' Data: ',A,'  # Cases:',I4,'  # Variables:',I3,'  This case:',I3,/,79('-'),/,"
        "4(4X,'V',I2,G12.4,:))";
    cfg.caseValues = caseFromVector(DATA, X);
    cfg.closingRule = "(79('-'))";
    cfg.menuTexts = {" Look at another case (L), analyse a", " variable (A) or quit (Q)? "};
    cfg.analysisLetter = 'A';
    return cfg;
}

// A variable number, asked until it lies in 1..NVAR.  The answer is read
// into J itself: an answer that leaves it unchanged (a slash) keeps the
// number it held, the choice of an earlier set-up included.
void askVariable(const char* question, int NVAR, int& J) {
    while (true) {
        out.con("(/,A,$)", question);
        readInto(J);
        if (J >= 1 && J <= NVAR) return;
    }
}

// Copies the values of variable IVAR into X and the sample numbers of
// variable JSAMP into IG and G, case by case; false at the first case whose
// sample number is not 1 or 2 (the copy stops there).
bool copySamples(Vec<Real>& DATA, int NCASE, int NVAR, int IVAR, int JSAMP, Vec<Real>& X, Vec<int>& IG,
                 Vec<Real>& G) {
    for (int I = 1; I <= NCASE; ++I) {
        caseSlot(X, I, NCASE) = caseValue(DATA, NCASE, NVAR, I, IVAR);
        IG(I) = ifix(caseValue(DATA, NCASE, NVAR, I, JSAMP));
        G(I) = real(IG(I));
        if (IG(I) != 1 && IG(I) != 2) return false;
    }
    return true;
}

}  // namespace

int main() {
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> X("X", 5000);
    Vec<int> IG("IG", 5000);
    Vec<Real> G("G", 5000);
    Vec<Real> X1("X1", 5000);
    Vec<Real> DELTA("DELTA", 36);
    Mat<Real> Q("Q", 36, 2);
    Vec<Real> P1("P1", 3);
    Vec<Real> P("P", 3);

    const IntakeConfig cfg = intakeConfig(DATA, X);
    Intake in = runIntake(cfg);
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    int IVAR = 0, JSAMP = 0;
    while (true) {
        askVariable(" Which variable holds the data values? ", NVAR, IVAR);
        askVariable(" Which variable holds the sample numbers? ", NVAR, JSAMP);
        if (copySamples(DATA, NCASE, NVAR, IVAR, JSAMP, X, IG, G)) break;
        out.con("(/,A,/)", " Sample numbers must be 1 or 2!");
        pause("Press <ENTER> to continue");
        // Back to the case last shown; the variables are chosen again.
        caseMenu(cfg, in);
    }
    out.log("(/,' Sample values are in variable',I3,' and sample numbers in',/,' variable',I3,'.')", IVAR, JSAMP);

    // A number of randomizations outside 1..kMaxNRAND asks both questions
    // again.  The SKIP answer is kept like the variable numbers: a slash
    // the second time keeps the one given the first time.
    const Prompt skipPrompt{"(/,' You must also choose the SKIP number, where SKIP = 1 means',/,"
                            "' that all randomization results will be printed, SKIP = 10',/,"
                            "' means that every tenth one will be printed, etc.',2/,"
                            "' SKIP number (1-1000)? ',$)"};
    int NRAND, ISKIP;
    Real SKIP = 0.0f;
    do {
        NRAND = askNRAND({"(/,' You must now choose the number of randomizations required.',/,"
                          "' This should be made large (5000 or more) if randomization',/,"
                          "' confidence intervals are required.',2/,"
                          "' Number of randomizations required? ',$)"},
                         NrandCheck::None);
        skipPrompt.ask();
        readInto(SKIP);
        ISKIP = skipFrom(SKIP);
    } while (NRAND < 1 || NRAND > kMaxNRAND);
    const int ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::TruncateForce);
    out.log("(/,A,I6,A)", " Random number seed =", ISEED, ".");

    {
        const MemoryFor memory("the test");
        RAND2S(IG, X, NCASE, NRAND, P, 1, ISKIP);
    }

    while (true) {
        out.con("(/,A,$)", " Are confidence intervals required (y/n)? ");
        char answer = readAnswer1();
        if (isLetter(answer, 'Y')) {
            const MemoryFor memory("the confidence limits");
            confidenceLimits(IG, G, X, X1, DELTA, Q, P1, NCASE, NRAND, ISEED);
        }
        if (isLetter(answer, 'N')) stop();
    }
}
