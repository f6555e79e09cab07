// KXMult: the start-up and data-file intake, the choice of the variable
// that holds the sample numbers and of the data variables, the
// randomization settings and the choice whether to standardize; then one
// randomization test comparing the samples.
#include <memory>

#include "intake.h"
#include "io.h"
#include "memory.h"
#include "mult.h"
#include "settings.h"

using namespace kx;
using namespace kx::mult;

namespace {

IntakeConfig intakeConfig(Vec<Real>& V, Vec<Real>& Z) {
    IntakeConfig cfg = groupComparisonIntake(V, Z);
    cfg.banner =
        "(/,' #############################################################',/,"
        "' #                         KXMult                            #',/,"
        "' #                                                           #',/,"
        "' # The KX program for comparing several multivariate samples #',/,"
        "' # by carrying out randomization tests using the Wilks       #',/,"
        "' # lambda statistic, the sum of log(F) values, and the sum   #',/,"
        "' # of squares statistic E.                                   #',/,"
        "' #                                                           #',/,"
        "' #                                                           #',/,"
        "' # The data are in the standard KX format with a maximum of  #',/,"
        "' # 1,000 rows of data and 50 columns.                        #',/,"
        "' #                                                           #',/,"
        "' #                                                           #',/,"
        "' #                Version 2.1 (June, 2011)                   #',/,"
        "' #############################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    cfg.checks = {{CountCheck::Count::Cases, 3, MAXCASE, CountCheck::Reaction::LayoutPause,
                   " Too few or too many cases!", "(/,A)", "Press <ENTER> to continue"},
                  {CountCheck::Count::Variables, 2, MAXVAR, CountCheck::Reaction::LayoutPause,
                   " Too few or too many variables!", "(/,A)", "Press <ENTER> to continue"}};
    return cfg;
}

// Asks `ask` until the answer lies in lo..hi; an answer that leaves the
// number unchanged keeps the one given before.
template <class Ask>
void askInRange(int& value, int lo, int hi, Ask ask) {
    do {
        ask();
        readInto(value);
    } while (value < lo || value > hi);
}

// The variable of the sample numbers and the data variables, asked afresh
// until the summary is accepted; S and X are built from them.
void chooseVariables(Vec<Real>& V, int NCASE, int NVAR, int& JSAMP, int& NDVAR, Vec<int>& JX, Vec<int>& S,
                     Mat<Real>& X) {
    const char* const summary =
        "(/,' The data variable',I3,' holds the sample numbers and the',/,"
        "' variables that hold the data values are:',2/,(25I3))";
    auto value = [&](int I, int J) { return V((I - 1) * NVAR + J); };
    while (true) {
        askInRange(JSAMP, 1, NVAR, [&] { out.con("(/,' Which variable holds sample numbers (1 - ',I2,')? ',$)", NVAR); });
        // A sample number is the value rounded to the nearest whole number.
        for (int I = 1; I <= NCASE; ++I) S(I) = ifix(value(I, JSAMP) + Real(0.5f));

        askInRange(NDVAR, 1, NVAR - 1,
                   [&] { out.con("(/,' How many variables to analyse (1 - ',I2,')? ',$)", NVAR - 1); });
        for (int K = 1; K <= NDVAR; ++K) {
            while (true) {
                out.con("(' Variable',I3,'? ',$)", K);
                readInto(JX(K));
                bool refused = JX(K) < 1 || JX(K) > NVAR;
                for (int L = 1; L < K && !refused; ++L) refused = JX(K) == JX(L);
                if (!refused) refused = JX(K) == JSAMP;
                if (!refused) break;
                freeWriteConsole("Out or range or already chosen!");
            }
            for (int I = 1; I <= NCASE; ++I) X(I, K) = value(I, JX(K));
        }

        Values chosen;
        chosen << JSAMP;
        for (int K = 1; K <= NDVAR; ++K) chosen << JX(K);
        out.con(summary, chosen);
        out.con("(/,A,$)", " Is this okay (y/n)? ");
        if (isLetter(readAnswer1(), 'N')) continue;
        out.log(summary, chosen);
        return;
    }
}

// Whether to standardize the data variables.  A variable whose values are
// all the same cannot be divided by its standard deviation: the question
// is asked again.
int askStandardize(Mat<Real>& X, int NCASE, int NDVAR, const Vec<int>& JX) {
    while (true) {
        out.con("(/,' The data can now be standardized if desired.  This should only',/,"
                "' affect the sum of squares statistic E.',2/,' Standardize data (y/n)? ',$)");
        if (!isLetter(readAnswer1(), 'Y')) return 0;
        int flat = 0;
        for (int K = 1; K <= NDVAR && flat == 0; ++K)
            if (SD(X, NCASE, K) == Real(0.0f)) flat = JX(K);
        if (flat == 0) {
            out.log("(/,A)", " Data are standardized before analysis.");
            return 1;
        }
        out.con("(/,' Variable',I3,' cannot be standardized: its SD is 0!')", flat);
        pause("Press <ENTER> to continue");
    }
}

}  // namespace

int main() {
    Vec<Real> V("V", 50000);
    Vec<Real> Z("Z", MAXVAR);
    Vec<int> S("S", MAXCASE);
    Vec<int> JX("JX", MAXVAR);
    Mat<Real> X("X", MAXCASE, MAXVAR);

    Intake in = runIntake(intakeConfig(V, Z));
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    int JSAMP = 0, NDVAR = 0;
    chooseVariables(V, NCASE, NVAR, JSAMP, NDVAR, JX, S, X);

    const int ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::ClampTruncate);
    out.log("(/,A,I6)", " Random number seed =", ISEED);
    const int NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain);
    const int ISKIP = askSKIP({"(/,' The SKIP factor for output of randomization results must now',/,"
                               "' be chosen.  For example, if SKIP = 1 then all results will be',/,"
                               "' output, if SKIP = 10 then every 10th result will be output,',/,"
                               "' etc.',2/,' Value for SKIP (1-1000)? ',$)"});
    const int ISTAND = askStandardize(X, NCASE, NDVAR, JX);

    auto st = std::make_unique<MultState>();
    for (int K = 1; K <= NDVAR; ++K) st->wilks.JX(K) = JX(K);
    const MemoryFor memory("the test");
    MULT(*st, NCASE, NDVAR, S, X, NRAND, ISTAND, ISKIP);
    stop();
}
