// KXSpace: tests on spatial data.  After the data-file intake the user
// chooses one of two analyses: the Mead randomization test on 4 by 4 blocks
// of quadrat counts, or the Monte Carlo test of spatial randomness from
// nearest-neighbour distances.  One analysis per run.
#include "intake.h"
#include "memory.h"
#include "settings.h"
#include "spatial.h"

using namespace kx;
using namespace kx::spatial;

namespace {

const char* const kBanner =
    "(/,' ############################################################',/,"
    "' #                         KXSpace                          #',/,"
    "' #                                                          #',/,"
    "' # The KX program for tests on spatial data.  The two       #',/,"
    "' # options available are:                                   #',/,"
    "' #                                                          #',/,"
    "' # (a) the Mead randomization test on 4 by 4 blocks of 16   #',/,"
    "' #     quadrats, and                                        #',/,"
    "' #                                                          #',/,"
    "' # (b) a Monte Carlo test for whether points are randomly   #',/,"
    "' #     located in space using nearest neighbour statistics. #',/,"
    "' #                                                          #',/,"
    "' # Up to 5,000 data values can be entered in thhe KX data   #',/,"
    "' # file, but thhere is a maximum of 100 cases for the       #',/,"
    "' # analyses.                                                #',/,"
    "' #                                                          #',/,"
    "' #                                                          #',/,"
    "' #                 Version 2.2 (June, 2011)                 #',/,"
    "' ############################################################',2/,"
    "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";

// 1: the Mead test, 2: the Monte Carlo test.
int chooseAnalysis() {
    while (true) {
        out.con("(/,' Which analysis is required:',2/,' (1) the Mead randomization test, or',/,"
                "' (2) the Monte Carlo test?',2/,' Choose 1 or 2: ',$)");
        const int IANAL = readInt();
        if (IANAL == 1 || IANAL == 2) return IANAL;
    }
}

struct Settings {
    int NRAND, ISKIP, ISEED;
};

// The seed first (it sets the random number state at once), then the number
// of randomizations and the SKIP factor.  A test needs at least one
// randomization besides the observed data.
Settings askSettings() {
    Settings s;
    s.ISEED = askSeed({"(/,A,$)", " Random number seed in range 1-30000? "}, SeedRule::ClampTruncate);
    out.log("(/,A,I6)", " Random number seed =", s.ISEED);
    s.NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain, 2);
    s.ISKIP = askSKIP({"(/,' The SKIP factor for output must be chosen.  For example,',/,"
                       "' SKIP = 1 means that all randomized results will be printed,',/,"
                       "' SKIP = 10 means that every 10th one will be printed, etc.',2/,"
                       "' Choice of SKIP (1-1000)? ',$)"});
    return s;
}

}  // namespace

int main() {
    Vec<Real> V("V", 50000);
    Vec<Real> X("X", 100);
    Vec<Real> Y("Y", 100);

    IntakeConfig cfg;
    cfg.banner = kBanner;
    cfg.explanation = kUsualExplanation;
    cfg.namePrompt = kUsualNamePrompt;
    cfg.confirm = ConfirmRule::NoAsksAgain;
    cfg.failMessage = " Wrong file name!";
    cfg.failLayout = "(/,A,/)";
    cfg.retryPrompt = " Do you want to try again (y/n)?";
    cfg.retry = RetryRule::NoStops;
    cfg.closeAfterRead = false;
    cfg.checks = {{CountCheck::Count::Cases, 1, 1000, CountCheck::Reaction::LayoutPause, " Too few or too many cases!",
                   "(/,A,/)", "Press <ENTER> to continue"},
                  {CountCheck::Count::Variables, 1, 50, CountCheck::Reaction::LayoutPause,
                   " Too few or too many variables!", "(/,A,/)", "Press <ENTER> to continue"}};
    cfg.readValues = intoVector(V);
    cfg.caseDisplay =
        "(/,' Data: ',A,'   # Cases:',I4,'   # Variables:',I3,'  This',' case:',I3,/,' ',75('-'),/,"
        "4(4X,'V',I2,G12.4,:))";
    cfg.caseValues = caseFromVector(V, X);
    cfg.closingRule = "(1X,75('-'))";
    cfg.menuLayout = "(/,A,A,$)";
    cfg.menuTexts = {" Look at another case (L), do an analysis", " (A) or Quit (Q)? "};
    cfg.analysisLetter = 'A';
    Intake in = runIntake(cfg);

    if (chooseAnalysis() == 1) {
        Blocks JX = newBlocks("JX");
        const int NBLOCK = meadSetup(V, in.NCASE, in.NVAR, JX);
        const Settings s = askSettings();
        const MemoryFor memory("the test");
        MEAD(NBLOCK, JX, s.NRAND, s.ISKIP);
    } else {
        const StudyArea A = monteCarloSetup(V, in.NCASE, in.NVAR, X, Y);
        while (true) {
            const Real DINH = askInhibition(A);
            const Settings s = askSettings();
            const MemoryFor memory("the test");
            if (NEARNB(A.NCASE, X, Y, A.RXMIN, A.RXMAX, A.RYMIN, A.RYMAX, DINH, s.NRAND, s.ISKIP)) break;
            // The random points that could not all be placed have taken the
            // place of the observed ones.
            takePoints(V, in.NVAR, A, X, Y);
        }
    }
    stop();
}
