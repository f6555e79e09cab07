// The randomization test: the observed analysis of variance of the centred
// values, then NRAND - 1 data sets made by shuffling the values (or the
// residuals of the fitted model) over the cases while the factor levels
// stay in place, with the F-values and the Levene statistic of each
// compared with the observed ones.
#include "anova.h"
#include "io.h"
#include "random.h"
#include "settings.h"
#include "shuffles.h"

namespace kx::anova {

AnovaState::AnovaState() {
    const char* labels[] = {"     A", "     B", "    AB", "     C", "    AC", "    BC", "   ABC", " Error"};
    for (int I = 1; I <= 8; ++I) NAME(I) = labels[I - 1];
}

namespace {

// The randomizations IRAND = 2..NRAND: the shuffles of X follow one
// another, the tests of the arrangements run on all cores, each member of
// the team with a design of its own copied from the observed test, and
// tally(IRAND, FLEVR) receives them in order with SS and MS set as TEST
// leaves them.
template <class Tally>
void randomizedTests(AnovaState& S, Mat<Int2>& IG, Vec<Real>& X, int NCASE, int NF, int NRAND, int NT, Tally tally) {
    ShufflePlan plan = S.plan;
    // A test: sums over the cases for every factor and their combinations,
    // and Levene's deviations.
    if (plan.cost == 0) plan.cost = std::int64_t{NCASE} * (2 * NF + 4);
    Shuffles<Real> shuffles(NCASE, NRAND, plan);
    std::vector<TestState> tests = shuffles.madeForMembers(
        [&](int members) { return std::vector<TestState>(static_cast<std::size_t>(members), S.test); });
    struct Result {
        Vec<Real> SS{"SS", 8}, MS{"MS", 8};
        Real FLEVR = Real(0.0f);
    };
    std::vector<Result> results(static_cast<std::size_t>(shuffles.wave()));
    shuffles.run(
        RAND, X,
        [&](int member, const Arrangements<Real>& b) {
            for (int k = 0; k < b.count; ++k) {
                Result& r = results[static_cast<std::size_t>(b.slot + k)];
                int LEVR = 1;
                TEST(tests[static_cast<std::size_t>(member)], IG, Span<Real>("X", b.at(k), NCASE), NCASE, NF, r.SS,
                     r.MS, S.IDF, r.FLEVR, NT, LEVR, 0);
            }
        },
        [&](int slot, int IRAND) {
            Result& r = results[static_cast<std::size_t>(slot)];
            for (int I = 1; I <= 8; ++I) {
                S.SS(I) = r.SS(I);
                S.MS(I) = r.MS(I);
            }
            tally(IRAND, r.FLEVR);
        });
}

}  // namespace

void ANOVA(AnovaState& S, Mat<Int2>& IG, Vec<Real>& X, int NCASE, int NF, int NRAND, int ISKIP, int IOPT) {
    Vec<std::string>& NAME = S.NAME;
    Vec<Real>& SS = S.SS;
    Vec<Real>& MS = S.MS;
    Vec<Int2>& IDF = S.IDF;
    Vec<Real>& STATS0 = S.STATS0;
    Vec<Real>& STATS = S.STATS;
    Vec<Real>& COUNT = S.COUNT;
    Vec<Real>& P1 = S.P1;
    Vec<Real>& RES = S.RES;

    // A randomized F-value counts when it exceeds the observed one by
    // this factor: equal values count despite rounding.
    const Real FAC = Real(0.9999f);

    // The values are centred on their mean.
    Real SUM = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) SUM = SUM + X(I);
    Real XMEAN = SUM / real(NCASE);
    for (int I = 1; I <= NCASE; ++I) X(I) = X(I) - XMEAN;

    // The observed table.
    int NT = 0;
    int LEV = 1;
    Real FLEV = Real(0.0f);
    TEST(S.test, IG, X, NCASE, NF, SS, MS, IDF, FLEV, NT, LEV, 1);
    for (int I = 1; I <= NT - 1; ++I) STATS0(I) = MS(I) / MS(NT);
    NAME(NT) = " Error";

    Values table;
    for (int I = 1; I <= NT - 1; ++I) table << NAME(I) << IDF(I) << SS(I) << MS(I) << STATS0(I);
    table << NAME(NT) << IDF(NT) << SS(NT) << MS(NT);
    out.both("(/,' ANALYSIS OF VARIANCE FOR REAL DATA',/,"
             "'             DF          SS          MS           F',/,"
             "' ==================================================',/,"
             "(' ',A6,I8,2E12.4,F12.2))",
             table);
    if (LEV == 0) {
        out.both("(A)", " Levene test not possible!");
    } else {
        out.both("(/,' Levene test statistic for deviations from medians =',F8.2,/)", FLEV);
    }
    pause("Press <ENTER> to continue");

    // The observed data count as the first of the NRAND data sets.
    for (int I = 1; I <= NT; ++I) COUNT(I) = Real(1.0f);
    out.both("(/,' STATISTICS FROM RANDOMIZATION',/,"
             "'                                                        ',' Levene',/,"
             "'   Rand      A      B     AB      C     AC     BC    ABC','  stat.',/,"
             "' =======================================================','=======')");

    if (IOPT == 2) {
        RESID(S.resid, IG, X, NCASE, NF, NT, RES);
        for (int I = 1; I <= NCASE; ++I) X(I) = RES(I);
    }

    // A randomized error mean square below TINY counts as zero.  The
    // threshold follows the scale of the values shuffled, so that data
    // with a small spread are not all taken as having a zero error.  When
    // every value shuffled is 0 the threshold is 0 too, and an error mean
    // square of exactly 0 must still count as zero.
    Real SSX = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) SSX = SSX + X(I) * X(I);
    const Real TINY = Real(1.0E-10f) * min(Real(1.0f), SSX / real(NCASE));
    auto zeroError = [TINY](Real MSE) { return MSE < TINY || MSE == Real(0.0f); };

    // The F-values and the Levene statistic of a randomized set against the
    // observed ones, and its row of the listing.
    auto tally = [&](int IRAND, Real FLEVR) {
        for (int I = 1; I <= NT - 1; ++I) {
            if (zeroError(MS(NT))) {
                // A zero error makes every F-value of the set infinite.
                STATS(I) = Real(999.99f);
                COUNT(I) += Real(1.0f);
            } else {
                STATS(I) = MS(I) / MS(NT);
                if (STATS(I) > FAC * STATS0(I)) COUNT(I) += Real(1.0f);
            }
        }
        if (FLEVR > FLEV * FAC) COUNT(NT) += Real(1.0f);
        if (listed(IRAND, ISKIP))
            out.both("(I7,7F7.2,F7.2)", IRAND, STATS(1), STATS(2), STATS(3), STATS(4), STATS(5), STATS(6), STATS(7),
                     FLEVR);
    };

    if (S.fast) {
        randomizedTests(S, IG, X, NCASE, NF, NRAND, NT, tally);
    } else {
        for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
            PERMUT<Real>(X, NCASE);
            int LEVR = 1;
            Real FLEVR = Real(0.0f);
            TEST(S.test, IG, X, NCASE, NF, SS, MS, IDF, FLEVR, NT, LEVR, 0);
            tally(IRAND, FLEVR);
        }
    }

    for (int I = 1; I <= NT - 1; ++I) P1(I) = level(COUNT(I), NRAND, STATS0(I));
    P1(NT) = level(COUNT(NT), NRAND, FLEV);
    Values levels;
    for (int I = 1; I <= NT - 1; ++I) levels << NAME(I) << P1(I);
    out.both("(2/,' SIGNIFICANCE LEVEL(S) FROM RANDOMIZATION TESTS',2/,"
             "' The significance levels are the percentages of randomized test',/,"
             "' statistics as large as, or larger than, the observed values.',/,"
             "' Note that if the error MS is 0 for a randomized set of data',/,"
             "' then all of the F-values are considered infinite and therefore',/,"
             "' larger than the observed values.',2/,"
             "' The Levene test statistic is the F-value from an analysis of',/,"
             "' variance on absolute deviations from the medians for different',/,"
             "' factor combinations.  It requires more than two replicates',/,"
             "' for at least one factor level.  It is not calculated if there',/,"
             "' are more than 100 factor combinations.',2/,"
             "' SIGNIFICANCE LEVEL(S) FOR F-VALUES',/,"
             "(A,F7.2,'%'))",
             levels);
    if (LEV == 1) out.both("(/,' Significance level for Levene test =',F7.2,'%')", P1(NT));
    pause("Press <ENTER> to continue");
}

}  // namespace kx::anova
