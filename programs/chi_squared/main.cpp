// KXChiSq: the start-up and data-file intake, the choice of the variable
// holding the group numbers and of the count variables, the randomization
// settings; then the test, which ends the run.
#include "habitat.h"
#include "intake.h"
#include "io.h"
#include "memory.h"
#include "settings.h"

using namespace kx;
using namespace kx::chisq;

namespace {

IntakeConfig intakeConfig(Vec<Real>& V, Vec<Real>& Z) {
    IntakeConfig cfg = groupComparisonIntake(V, Z);
    cfg.banner =
        "(/,' ############################################################',/,"
        "' #                        KXChiSq                           #',/,"
        "' #                                                          #',/,"
        "' # The KX program for testing for differences between groups#',/,"
        "' # in terms of counts.  The data consist of counts in C     #',/,"
        "' # categories for each of R samples.  The R samples are in  #',/,"
        "' # G (two or more) groups, and randomization is used to     #',/,"
        "' # test the hypothesis that the allocation of samples to    #',/,"
        "' # groups was at random.  The test statistic is the sum of  #',/,"
        "' # the usual Pearson chi-squared values calculated within   #',/,"
        "' # groups, and the significance level is the proportion of  #',/,"
        "' # statistics for randomized data (with samples randomly    #',/,"
        "' # allocated to groups) that are less than or equal to the  #',/,"
        "' # observed statistic, because low chi-squared sums         #',/,"
        "' # correspond to relative homogeneity within groups.        #',/,"
        "' #                                                          #',/,"
        "' # The input data are in the standard KX format with up to  #',/,"
        "' # 1,000 rows (cases) and up to 50 columns (variables).     #',/,"
        "' #                                                          #',/,"
        "' #                                                          #',/,"
        "' #               Version 2.2 (June, 2011)                   #',/,"
        "' ############################################################',2/,"
        "' Date: ',I2,'/',I2,'/',I4,'  Time: ',I2,':',I2,/)";
    cfg.checks = {{CountCheck::Count::Cases, 3, kMaxSamples, CountCheck::Reaction::LayoutPause,
                   " Too few or too many cases!", "(/,A,/)", "Press <ENTER> to continue"},
                  {CountCheck::Count::Variables, 2, 50, CountCheck::Reaction::LayoutPause,
                   " Too few or too many variables!", "(/,A,/)", "Press <ENTER> to continue"}};
    return cfg;
}

// The value of variable J for case I.
Real valueOf(Vec<Real>& V, int NVAR, int I, int J) { return V((I - 1) * NVAR + J); }

// True when every value of variable J, rounded, is a count the 16-bit table
// holds, 0 to 32767: larger ones would wrap, and negative ones make the
// chi-squared values meaningless.
bool holdsCounts(Vec<Real>& V, int NCASE, int NVAR, int J) {
    for (int I = 1; I <= NCASE; ++I) {
        const int count = whole(valueOf(V, NVAR, I, J));
        if (count < 0 || count > kMaxCount) return false;
    }
    return true;
}

// The variable holding the group numbers, the groups S and the count
// variables JX with their columns X, asked afresh until the summary is
// accepted.  Answers that leave a number unchanged keep the one given
// before.  Returns NDVAR.
int chooseVariables(Vec<Real>& V, int NCASE, int NVAR, int& JSAMP, Vec<int>& S, Vec<int>& JX, Mat<Real>& X) {
    int NDVAR = 0;
    while (true) {
        do {
            out.con("(/,' Which variable holds sample numbers (1 - ',I2,')? ',$)", NVAR);
            readInto(JSAMP);
        } while (JSAMP < 1 || JSAMP > NVAR);

        for (int I = 1; I <= NCASE; ++I) {
            S(I) = whole(valueOf(V, NVAR, I, JSAMP));
            if (S(I) > kMaxGroups) refuse(" There is a maximum of 100 groups!");
        }

        while (true) {
            out.con("(/,' The variables must be counts.  How many count variables to',/,"
                    "' analyse (1 - ',I2,', 0 to quit)? ',$)",
                    NVAR - 1);
            readInto(NDVAR);
            if (NDVAR == 0) stop();
            if (NDVAR >= 1 && NDVAR <= NVAR - 1) break;
        }

        for (int K = 1; K <= NDVAR; ++K) {
            while (true) {
                out.con("(' Count variable',I3,'? ',$)", K);
                readInto(JX(K));
                bool refused = JX(K) < 1 || JX(K) > NVAR;
                for (int L = 1; L < K && !refused; ++L) refused = JX(K) == JX(L);
                if (!refused) refused = JX(K) == JSAMP;
                if (refused) {
                    out.con("(/,A,/)", " Out or range or already chosen!");
                    continue;
                }
                if (holdsCounts(V, NCASE, NVAR, JX(K))) break;
                // A column chosen by mistake (sample ids, measurements): the
                // same question again, as for a column out of range.
                out.con("(/,A,/)", " Counts must be from 0 to 32767!");
                pause("Press <ENTER> to continue");
            }
            for (int I = 1; I <= NCASE; ++I) X(I, K) = valueOf(V, NVAR, I, JX(K));
        }

        Values chosen;
        chosen << JSAMP;
        for (int K = 1; K <= NDVAR; ++K) chosen << JX(K);
        const char* summary =
            "(/,' The data variable',I3,' holds the sample numbers and the',/,"
            "' variables that hold the counts are:',2/,(25I3))";
        out.con(summary, chosen);
        out.con("(/,A,$)", " Is this okay (y/n)? ");
        if (isLetter(readAnswer1(), 'N')) continue;
        out.log(summary, chosen);
        return NDVAR;
    }
}

}  // namespace

int main() {
    Vec<Real> V("V", 50000);
    Vec<Real> Z("Z", 50);
    Vec<int> S("S", kMaxSamples);
    Vec<int> JX("JX", 50);
    Mat<Real> X("X", kMaxSamples, kMaxCategories);

    Intake in = runIntake(intakeConfig(V, Z));
    const int NCASE = in.NCASE, NVAR = in.NVAR;

    int JSAMP = 0;
    const int NDVAR = chooseVariables(V, NCASE, NVAR, JSAMP, S, JX, X);

    const int ISEED = askSeed({"(/,A,$)", " Random number seed (1-30000)? "}, SeedRule::ClampTruncate);
    out.log("(/,A,I6)", " Random number seed =", ISEED);
    // A number of randomizations below 1 is asked again.
    const int NRAND = askNRAND({"(/,A,$)", " How many randomizations? "}, NrandCheck::AskAgain);
    const int ISKIP = askSKIP({"(/,' The SKIP factor for output of randomization results must now',/,"
                               "' be chosen.  For example, if SKIP = 1 then all results will be',/,"
                               "' output, if SKIP = 10 then every 10th result will be output,',/,"
                               "' etc.',2/,' Value for SKIP (1-1000)? ',$)"});

    const MemoryFor memory("the test");
    HABITAT(NCASE, NDVAR, S, X, NRAND, ISKIP);
}
