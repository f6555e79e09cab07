// The Levene statistic: a one-way analysis of variance of the absolute
// deviations of the values from the medians of their groups.  The squares
// are formed in single precision and summed in double precision, as are
// the differences of the sums of squares.
#include <algorithm>

#include "anova.h"
#include "io.h"
#include "sort.h"

namespace kx::anova {

namespace {

[[noreturn]] void missingLevel() {
    freeWriteConsole(" Missing factor level for Levene test!");
    pause("Press <ENTER> to continue");
    stopFailed();
}

// The median of Z(1..N), N at least 2, from the sorted values: the middle
// one, or the mean of the two middle ones.
Real medianBySort(Span<Real> Z, int N) {
    SORT(Z, N);
    if (N % 2 == 0) {
        int K = N / 2;
        return (Z(K) + Z(K + 1)) * Real(0.5f);
    }
    return Z(N / 2 + 1);
}

// The same median with only the one or two middle values put in place: a
// selection with the comparison of the sort finds the values the sort would
// put there.
Real medianBySelection(Real* z, int N) {
    auto below = [](Real a, Real b) { return a < b; };
    const int K = N / 2;
    std::nth_element(z, z + K, z + N, below);  // z[K] is Z(K+1)
    if (N % 2 == 0) return (*std::max_element(z, z + K, below) + z[K]) * Real(0.5f);
    return z[K];
}

// XD(I) = |X(I) - the median of its group| and N(J) = the size of group J,
// with the values of each group gathered in DEV and sorted whole.
void deviationsBySort(LeveneWork& W, int NCASE, int NC, Span<Real> X, Span<Int2> IG) {
    Vec<Int2>& N = W.N;
    if (!W.DEV) W.DEV.emplace("DEV", 100, 5000);
    Mat<Real>& DEV = *W.DEV;
    Vec<Real>& Z = W.Z;
    Vec<Real>& XD = W.XD;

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
        if (NJ == 0) missingLevel();
        if (NJ == 1) {
            DEV(J, 1) = Real(0.0f);
            continue;
        }
        for (int L = 1; L <= NJ; ++L) Z(L) = DEV(J, L);
        const Real MED = medianBySort(Z, NJ);
        for (int L = 1; L <= NJ; ++L) DEV(J, L) = abs(DEV(J, L) - MED);
    }

    // The deviations back in case order.
    for (int J = 1; J <= NC; ++J) N(J) = 0;
    for (int I = 1; I <= NCASE; ++I) {
        int J = IG(I);
        N(J) = static_cast<Int2>(N(J) + 1);
        XD(I) = DEV(J, N(J));
    }
}

// The same deviations with the values of each group side by side in case
// order (group J from place FIRST(J)) and each median found by selection.
void deviationsBySelection(LeveneWork& W, int NCASE, int NC, Span<Real> X, Span<Int2> IG) {
    Vec<Int2>& N = W.N;
    Vec<int>& FIRST = W.FIRST;
    Vec<int>& PLACE = W.PLACE;
    Vec<Real>& G = W.G;
    Vec<Real>& XD = W.XD;

    for (int J = 1; J <= NC; ++J) N(J) = 0;
    for (int I = 1; I <= NCASE; ++I) N(IG(I)) = static_cast<Int2>(N(IG(I)) + 1);
    for (int J = 1; J <= NC; ++J)
        if (N(J) == 0) missingLevel();
    FIRST(1) = 1;
    for (int J = 2; J <= NC; ++J) FIRST(J) = FIRST(J - 1) + N(J - 1);
    // PLACE(I): where case I lies among the values of its group.
    for (int I = 1; I <= NCASE; ++I) {
        int J = IG(I);
        PLACE(I) = FIRST(J)++;
        G(PLACE(I)) = X(I);
    }
    for (int J = 1; J <= NC; ++J) {
        int NJ = N(J);
        FIRST(J) -= NJ;
        Real* g = G.sub(FIRST(J), NJ).data();
        if (NJ == 1) {
            g[0] = Real(0.0f);
            continue;
        }
        Real* z = W.Z.sub(1, NJ).data();
        std::copy(g, g + NJ, z);
        const Real MED = medianBySelection(z, NJ);
        for (int L = 0; L < NJ; ++L) g[L] = abs(g[L] - MED);
    }
    for (int I = 1; I <= NCASE; ++I) XD(I) = G(PLACE(I));
}

}  // namespace

void LEVENE(LeveneWork& W, int NCASE, int NC, Span<Real> X, Span<Int2> IG, Real& FLEV, int& NDFB, int& NDFW,
            int& LEV) {
    Vec<Int2>& N = W.N;
    Vec<Real>& XD = W.XD;
    Vec<Real>& B = W.B;
    Vec<double>& C = W.C;

    if (NC > 100) {
        LEV = 0;
        return;
    }

    if (W.select) {
        deviationsBySelection(W, NCASE, NC, X, IG);
    } else {
        deviationsBySort(W, NCASE, NC, X, IG);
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
    W.squares = TSSD;
    TSSD = TSSD - double((SUMD * SUMD / real(NCASE)).f());

    NDFW = NCASE - NC;
    Real WMS = WSS / real(NDFW);
    NDFB = NC - 1;
    Real BMS = Real::fromDouble((TSSD - double(WSS.f())) / double(NDFB));
    W.WSS = WSS;
    W.BMS = BMS;
    FLEV = BMS / WMS;
}

}  // namespace kx::anova
