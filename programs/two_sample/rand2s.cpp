#include "rand2s.h"

#include "io.h"
#include "random.h"
#include "settings.h"

namespace kx2samp {

using namespace kx;

namespace {

// The sums of the values of sample 1 and of sample 2, each in index order.
void sampleSums(Span<int> IG, Span<Real> X1, int NCASE, Real& SUM1, Real& SUM2) {
    SUM1 = 0.0f;
    SUM2 = 0.0f;
    for (int I = 1; I <= NCASE; ++I) {
        if (IG(I) <= 1) {
            SUM1 += X1(I);
        } else {
            SUM2 += X1(I);
        }
    }
}

}  // namespace

void RAND2S(Span<int> IG, Span<Real> X, int NCASE, int NRAND, Span<Real> P, int ICALL, int ISKIP) {
    // The values centred on their grand mean; reallocated in place.
    Vec<Real> X1("X1", 5000);
    Real GMEAN = 0.0f;
    for (int I = 1; I <= NCASE; ++I) GMEAN += X(I);
    GMEAN = GMEAN / real(NCASE);
    for (int I = 1; I <= NCASE; ++I) X1(I) = X(I) - GMEAN;

    int NS1 = 0, NS2 = 0;
    for (int I = 1; I <= NCASE; ++I) {
        if (IG(I) <= 1) {
            ++NS1;
        } else {
            ++NS2;
        }
    }
    Real SUM1, SUM2;
    sampleSums(IG, X1, NCASE, SUM1, SUM2);
    if (NS1 <= 0 || NS2 <= 0) {
        out.con("(/,A,/)", " No values in one sample!");
        pause("Press <ENTER> to Continue");
        stop();
    }
    const Real D0 = SUM1 / real(NS1) - SUM2 / real(NS2);
    const Real AD0 = abs(D0);

    // The observed data set is one of the NRAND: every count starts at 1.
    P(1) = 1.0f;
    P(2) = 1.0f;
    P(3) = 1.0f;
    if (ICALL == 1) {
        out.both("(/,' Mean difference (sample 1 - sample 2) =',F10.4,/)", D0);
        pause("Press <ENTER> to continue");
        out.both("(/,'                Mean',/,'      Rand      diff',/,' ===================')");
    }

    // A difference within TOL of the observed one counts as equal to it.
    Real TOL = abs(D0 * Real(1.0E-6f));
    if (TOL < Real(1.0E-6f)) TOL = 1.0E-6f;
    const Real LOW = D0 + TOL, HIGH = D0 - TOL, FAR = AD0 - TOL;

    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        // Each reallocation shuffles the previous one further.
        PERMUT<Real>(X1, NCASE);
        sampleSums(IG, X1, NCASE, SUM1, SUM2);
        const Real DR = SUM1 / real(NS1) - SUM2 / real(NS2);
        const Real ADR = abs(DR);
        if (ICALL == 1 && listed(IRAND, ISKIP)) out.both("(I10,F10.4)", IRAND, DR);
        if (DR <= LOW) P(1) += 1.0f;
        if (DR >= HIGH) P(2) += 1.0f;
        if (ADR >= FAR) P(3) += 1.0f;
    }

    for (int J = 1; J <= 3; ++J) P(J) = percent(P(J), NRAND);
    if (ICALL == 1) {
        out.both(
            "(/,' Results of Randomization Testing of the Mean Difference',/,"
            "'   Less than or equal to observed = ',F6.2,'%',/,"
            "'   Greater than or equal to observed = ',F6.2,'%',/,"
            "'   As far as or further from zero than observed = ',F6.2,'%',/)",
            P(1), P(2), P(3));
        pause("Press <ENTER> to continue");
    }
}

}  // namespace kx2samp
