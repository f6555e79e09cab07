// The Levene statistic: a one-way analysis of variance of the absolute
// deviations of the values from the medians of their groups.  The squares
// are formed in single precision and summed in double precision, as are
// the differences of the sums of squares.
#include "anova.h"
#include "io.h"
#include "sort.h"

namespace kx::anova {

void LEVENE(LeveneWork& W, int NCASE, int NC, Span<Real> X, Span<Int2> IG, Real& FLEV, int& NDFB, int& NDFW,
            int& LEV) {
    Vec<Int2>& N = W.N;
    Mat<Real>& DEV = W.DEV;
    Vec<Real>& Z = W.Z;
    Vec<Real>& XD = W.XD;
    Vec<Real>& B = W.B;
    Vec<double>& C = W.C;

    if (NC > 100) {
        LEV = 0;
        return;
    }

    // The values of each group, in case order.
    for (int J = 1; J <= NC; ++J) N(J) = 0;
    for (int I = 1; I <= NCASE; ++I) {
        int J = IG(I);
        N(J) = static_cast<Int2>(N(J) + 1);
        DEV(J, N(J)) = X(I);
    }

    // Absolute deviations from the group medians.
    for (int J = 1; J <= NC; ++J) {
        int NJ = N(J);
        if (NJ == 0) {
            freeWriteConsole(" Missing factor level for Levene test!");
            pause("Press <ENTER> to continue");
            stop();
        }
        if (NJ == 1) {
            DEV(J, 1) = Real(0.0f);
            continue;
        }
        for (int L = 1; L <= NJ; ++L) Z(L) = DEV(J, L);
        SORT(Z, NJ);
        Real MED;
        if (NJ % 2 == 0) {
            int K = NJ / 2;
            MED = (Z(K) + Z(K + 1)) * Real(0.5f);
        } else {
            MED = Z(NJ / 2 + 1);
        }
        for (int L = 1; L <= NJ; ++L) DEV(J, L) = abs(DEV(J, L) - MED);
    }

    // The deviations back in case order.
    for (int J = 1; J <= NC; ++J) N(J) = 0;
    for (int I = 1; I <= NCASE; ++I) {
        int J = IG(I);
        N(J) = static_cast<Int2>(N(J) + 1);
        XD(I) = DEV(J, N(J));
    }

    // Group totals in single precision, sums of squares in double.
    for (int J = 1; J <= NC; ++J) {
        B(J) = Real(0.0f);
        C(J) = 0.0;
    }
    for (int I = 1; I <= NCASE; ++I) {
        int J = IG(I);
        B(J) = B(J) + XD(I);
        C(J) = C(J) + double((XD(I) * XD(I)).f());
    }

    // Total and within-groups sums of squares of the deviations.
    Real SUMD = Real(0.0f);
    double TSSD = 0.0;
    Real WSS = Real(0.0f);
    for (int J = 1; J <= NC; ++J) {
        SUMD = SUMD + B(J);
        B(J) = B(J) / real(N(J));
        TSSD = TSSD + C(J);
        C(J) = C(J) - double((B(J) * B(J) * real(N(J))).f());
        WSS = Real::fromDouble(double(WSS.f()) + C(J));
    }
    TSSD = TSSD - double((SUMD * SUMD / real(NCASE)).f());

    NDFW = NCASE - NC;
    Real WMS = WSS / real(NDFW);
    NDFB = NC - 1;
    Real BMS = Real::fromDouble((TSSD - double(WSS.f())) / double(NDFB));
    FLEV = BMS / WMS;
}

}  // namespace kx::anova
