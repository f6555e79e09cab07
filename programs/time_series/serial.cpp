// Test A: the serial correlations of lags 1 to 10 and the von Neumann ratio
// of the standardized series, against those of random orderings of it.
#include "io.h"
#include "kxts.h"
#include "settings.h"

namespace kx::ts {

void RSSTAT(int N, Span<Real> X, Span<Real> RS, Real& VN, int ISTD) {
    if (ISTD == 1) standardize(X, N);
    for (int K = 1; K <= 10; ++K) {
        // A lag of N or more has no pairs of values: its correlation is 0.
        if (N <= K) {
            RS(K) = 0.0f;
            continue;
        }
        Real S = 0.0f;
        for (int I = 1; I <= N - K; ++I) S += X(I) * X(I + K);
        RS(K) = S / real(N - K);
    }
    Real S = 0.0f;
    for (int I = 2; I <= N; ++I) {
        const Real D = X(I) - X(I - 1);
        S += D * D;
    }
    VN = S / real(N);
}

void SERIAL(int N, Span<Real> X, Span<Real> T, int NRAND, int IEQUAL, int ISKIP, RunFlags& flags) {
    const Real TOL = 1.0E-5f;
    if (constant(X, N)) return refuse(" A constant series cannot be tested!");
    if (IEQUAL != 1 && equalBracket(N, T)) return refuse(" Equal observation times cannot be interpolated!");

    Vec<Real> Z("Z", 5000), XI("XI", 5000), RS("RS", 10), RS1("RS1", 10);
    Mat<Real> SIGRS("SIGRS", 10, 3);
    Vec<Real> SIGVN("SIGVN", 3);
    Real VN = 0.0f, VN1 = 0.0f;

    for (int I = 1; I <= N; ++I) Z(I) = X(I);
    if (IEQUAL == 1) {
        // X is standardized in place and stays so for the randomizations.
        RSSTAT(N, X, RS, VN, 1);
    } else {
        intervalLine(N, T);
        INTERP(N, T, X, XI, flags);
        if (constant(XI, N)) return refuse(" A constant series cannot be tested!");
        RSSTAT(N, XI, RS, VN, 1);
    }
    Values obs;
    for (int K = 1; K <= 10; ++K) obs << RS(K);
    obs << VN;
    out.both("(/,' FIRST 10 SERIAL CORRELATIONS',/,10F8.3,2/,' Von Neumann ratio =',F8.3,/)", obs);
    pause("Press <ENTER> to continue");

    // The observed series counts once in every tail.
    for (int K = 1; K <= 10; ++K)
        for (int J = 1; J <= 3; ++J) SIGRS(K, J) = 1.0f;
    for (int J = 1; J <= 3; ++J) SIGVN(J) = 1.0f;

    out.both(
        "(/,'          ------------------ Serial Correlations -----------','------    VN',/,"
        "'  Rand    R1    R2    R3    R4    R5    R6    R7    R8    R9','   R10 ratio',/,' ',71('='))");
    Values row;
    std::vector<Real> draws;
    for (int IRAND = 2; IRAND <= NRAND; ++IRAND) {
        // The shuffles accumulate: each starts from the order the last one left.
        shuffle(X, N, draws);
        if (IEQUAL == 1) {
            RSSTAT(N, X, RS1, VN1, 0);
        } else {
            INTERP(N, T, X, XI, flags);
            RSSTAT(N, XI, RS1, VN1, 1);
        }
        if (listed(IRAND, ISKIP)) {
            row.clear();
            row << IRAND;
            for (int K = 1; K <= 10; ++K) row << RS1(K);
            row << VN1;
            out.both("(I6,11F6.2)", row);
        }
        if (VN1 < VN + TOL) SIGVN(1) += 1.0f;
        if (VN1 > VN - TOL) SIGVN(2) += 1.0f;
        if (abs(VN1 - 2.0f) > abs(VN - 2.0f) - TOL) SIGVN(3) += 1.0f;
        for (int K = 1; K <= 10; ++K) {
            if (RS1(K) < RS(K) + TOL) SIGRS(K, 1) += 1.0f;
            if (RS1(K) > RS(K) - TOL) SIGRS(K, 2) += 1.0f;
            if (abs(RS1(K)) > abs(RS(K)) - TOL) SIGRS(K, 3) += 1.0f;
        }
    }

    Values pct;
    for (int K = 1; K <= 10; ++K) {
        pct << K;
        for (int J = 1; J <= 3; ++J) pct << level(SIGRS(K, J), NRAND, RS(K));
    }
    for (int J = 1; J <= 3; ++J) pct << level(SIGVN(J), NRAND, VN);
    out.both(
        "(/,' OBSERVED % POINTS FOR SERIAL CORRELATIONS AND THE VON NEUMANN',' RATIO',/,"
        "'     Order     Lower     Upper  Two-tail',/,' ',39('='),/,10(I10,3F10.2,/),/,"
        "'  VN-ratio',3F10.2,/)",
        pct);
    pause("Press <ENTER> to continue");

    for (int I = 1; I <= N; ++I) X(I) = Z(I);
}

}  // namespace kx::ts
