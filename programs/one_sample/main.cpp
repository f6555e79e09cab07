// KX1Samp: the Fisher randomization test of one sample, and the paired
// comparison test applied to a variable holding the differences of the
// pairs.  The sum of the chosen variable is compared with the sums under
// every sign pattern (complete enumeration) or under random sign patterns
// (sampling); randomization confidence limits for the mean follow on
// request.
#include "array.h"
#include "confid.h"
#include "count.h"
#include "intake.h"
#include "io.h"
#include "memory.h"
#include "sample.h"
#include "settings.h"
#include "user_words.h"

namespace {

using namespace kx;

// Heading shown when the intake starts; its last line takes the date and the time as two- and
// four-digit integer fields.
constexpr const char* kBanner =
    "(/,' #############################################################',/,"
    "' #                          KX1Samp                          #',/,"
    "' # The KX module to carry out the Fisher randomization test  #',/,"
    "' # or the paired comparison randomization test.  If desired, #',/,"
    "' # a randomization confidence interval for the population    #',/,"
    "' # mean can also be determined.  Output is sent to KX.LOG.   #',/,"
    "' #                                                           #',/,"
    "' # There can be up to 50,000 values in the input file and up #',/,"
    "' # to 5,000 values for the randomization test.               #',/,"
    "' #                                                           #',/,"
    "' #                  Version 2.01 (June, 2011)                #',/,"
    "' #############################################################',2/,"
    "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
constexpr const char* kExplanation =
    "(/,' The data are assumed to be in an KX file with the standard',/,"
    "' format.  If the file is not ready then quit this module and',/,"
    "' prepare the data file.',2/,' Continue (y/n)? ',$)";
// Layout of one case: file name, counts and case number, then the variables four to a line as
// number and value; the colon ends the layout when the values run out.
constexpr const char* kCaseDisplay =
    "(/,' Data: ',A,'   # Cases:',I4,'   # Variables:',I3,'  This case:',I3,/,' ',79('-'),/,"
    "4(5X,'V',I2,G12.4,:))";
constexpr const char* kSkipPrompt =
    "(/,' Set the SKIP factor for output of results.  For example, if',/,"
    "' SKIP = 1 then every value in the complete or sampled',/,"
    "' randomization distribution will be printed, if SKIP = 10 then',/,"
    "' every 10th value will be printed, etc.',2/,' Value of SKIP (1-1000)? ',$)";
constexpr const char* kNrandPrompt =
    "(' You must now specify the number of randomizations wanted.',/,"
    "' If confidence limits are needed this should be a large',/,"
    "' enough number (probably 5000 or more).',2/,' Number of randomizations required? ',$)";
constexpr const char* kSamplingEcho =
    "(/,' Randomization distribution is sampled',I7,' times.',2/,' Random number seed =',I6)";
// Written to both outputs after the test: the data sum and the three percentages, each to three
// decimals.
constexpr const char* kResults =
    "(/,' Data sum =',F10.4,2/,"
    "' % of sums less than or equal to that observed =',F7.3,/,"
    "' % of sums greater than or equal to that observed =',F7.3,/,"
    "' % of sums as far or further from zero than that observed =',F7.3,/)";

// 2**30 sign patterns are the most that the pattern count holds.
constexpr int kMostEnumerated = 30;

// Intake settings: only a yes answer opens a file, a no to the retry stops, the file stays open
// after reading, values go into DATA and each shown case is taken from DATA into X.
IntakeConfig intakeConfig(Vec<Real>& DATA, Vec<Real>& X) {
    IntakeConfig cfg;
    cfg.banner = kBanner;
    cfg.explanation = kExplanation;
    cfg.namePrompt = " Name of data file (with the extension)? ";
    cfg.confirm = ConfirmRule::OnlyYesOpens;
    cfg.failMessage = " You have given incorrect file name.";
    cfg.failLayout = "(/,A,/)";
    cfg.retryPrompt = " Do you want to try again (y/n)?";
    cfg.retry = RetryRule::YesRetriesNoStops;
    cfg.closeAfterRead = false;
    cfg.checks = dataNotEmptyChecks();
    cfg.readValues = intoVector(DATA);
    cfg.caseDisplay = kCaseDisplay;
    cfg.caseValues = caseFromVector(DATA, X);
    cfg.closingRule = "(1X,79('-'))";
    cfg.closingRuleToLog = false;
    cfg.menuTexts = {" Look at another case (L), analyse a", " variable (A) or quit (Q)? "};
    cfg.analysisLetter = 'A';
    return cfg;
}

// Asks again for any number outside 1..NVAR.
int askVariable(int NVAR) {
    while (true) {
        out.con("(/,A,$)", " Which variable? ");
        int IVAR = readInt();
        if (IVAR >= 1 && IVAR <= NVAR) return IVAR;
    }
}

// "C" for complete enumeration, "R" for sampling.
char askMethod(int NCASE) {
    // Lower-case answers are folded to upper case, so c and C both pick enumeration.
    while (true) {
        out.con("(/,A,$)", " Complete enumeration or randomization (c/r)? ");
        char ANS = readAnswer1();
        if (ANS == 'r') ANS = 'R';
        if (ANS == 'c') ANS = 'C';
        // Enumeration of more than 30 cases is refused and the question repeated; NCASE = 31 would
        // need 2**31 patterns.
        if (ANS == 'C' && NCASE > kMostEnumerated) {
            out.con("(/,A)", " Complete enumeration is limited to 30 values!");
            pause("Press <ENTER> to continue");
            continue;
        }
        // Any other letter loops back to the question.
        if (ANS == 'R' || ANS == 'C') return ANS;
    }
}

// Y or y: the confidence limits; N or n: the end; anything else asks again.
bool confidenceWanted() {
    while (true) {
        out.con("(/,A,$)", " Are confidence intervals required (y/n)? ");
        char answer = readAnswer1();
        if (isLetter(answer, 'Y')) return true;
        if (isLetter(answer, 'N')) return false;
    }
}

}  // namespace

// Runs the dialogue once: intake, choice of variable, the test and its results, then the
// confidence limits on request, which end the program themselves.
int main() {
    // Capacities: up to 50,000 file values in DATA, 5,000 cases of the chosen variable in X and
    // X1, and 36 trial shifts with two percentages each.
    Vec<Real> DATA("DATA", 50000);
    Vec<Real> X("X", 5000);
    Vec<Real> X1("X1", 5000);
    Vec<Real> DELTA("DELTA", 36);
    Mat<Real> Q("Q", 36, 2);

    const Intake in = runIntake(intakeConfig(DATA, X));
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    const int IVAR = askVariable(NVAR);
    // X keeps the values for the confidence limits; X1 is the working copy whose signs the test
    // changes.
    for (int I = 1; I <= NCASE; ++I) {
        caseSlot(X, I, NCASE) = caseValue(DATA, NCASE, NVAR, I, IVAR);
        X1(I) = X(I);
    }
    out.log("(/,A,I4)", " Variable Analysed is", IVAR);
    // Summed in index order from zero, as sumOf forms the observed sum inside the test.
    Real DSUM = 0.0f;
    for (int I = 1; I <= NCASE; ++I) DSUM += X(I);
    out.both("(/,A,F10.4)", " Data sum =", DSUM);

    const char ANS = askMethod(NCASE);
    const int ISKIP = askSKIP({kSkipPrompt});
    // Read only for sampling; under enumeration both stay 0 and are passed on unused.
    int NRAND = 0, ISEED = 0;
    Real PLE, PGE, PABS;
    // ICALL = 1 makes the test list its running counts; the retests of the confidence limits pass
    // 0 instead.
    const int ICALL = 1;
    if (ANS == 'C') {
        out.log("(/,A)", " Complete enumeration of distribution.");
        const MemoryFor memory("the test");
        COUNT(X1, NCASE, PLE, PGE, PABS, ICALL, ISKIP);
    } else {
        NRAND = askNRAND({kNrandPrompt}, NrandCheck::AskAgain);
        ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::TruncateForce);
        out.log(kSamplingEcho, NRAND, ISEED);
        const MemoryFor memory("the test");
        SAMPLE(X1, NCASE, NRAND, PLE, PGE, PABS, ICALL, ISKIP);
    }
    out.both(kResults, DSUM, PLE, PGE, PABS);
    pause("Press <ENTER> to continue");

    // A no ends the program here with no limits computed.
    if (!confidenceWanted()) stop();
    // The standard error needs at least two values.
    if (NCASE < 2) {
        out.con("(/,A)", " Confidence limits need at least two cases!");
        pause("Press <ENTER> to continue");
        // One case ends the run with the failure stop.
        stopFailed();
    }
    const MemoryFor memory("the confidence limits");
    // Does not return, so main needs no return of its own.
    confidenceLimits(ANS, IVAR, NCASE, X, X1, DSUM, NRAND, ISEED, DELTA, Q);
}
