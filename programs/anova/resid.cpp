// Residuals of the cases from the analysis-of-variance model fitted to X.
// With replication the model is the full one, so a residual is the
// deviation from the mean of the case's cell.  Without replication the
// highest interaction serves as the error, and the residual is taken from
// the model with every other term.
#include "anova.h"

namespace kx::anova {

namespace {

Int2 inc(Int2 n) { return static_cast<Int2>(n + 1); }

}  // namespace

void RESID(ResidState& S, Mat<Int2>& IG, Span<Real> X, int NCASE, int NF, int NT, Span<Real> RES) {
    Mat<Real>& W1 = S.W1;
    Mat<Int2>& N1 = S.N1;
    Cube<Real>& W2 = S.W2;
    Cube<Int2>& N2 = S.N2;
    Cube<Real>& W3 = S.W3;
    Cube<Int2>& N3 = S.N3;

    Real T = Real(0.0f);
    for (int I = 1; I <= NCASE; ++I) T = T + X(I);
    Real XM = T / real(NCASE);

    // Level means of each factor (a level with one case keeps its total,
    // which is its mean; an empty level stays 0).
    for (int J = 1; J <= NF; ++J) {
        for (int I = 1; I <= NCASE; ++I) {
            W1(IG(I, J), J) += X(I);
            N1(IG(I, J), J) = inc(N1(IG(I, J), J));
        }
        for (int L = 1; L <= 20; ++L)
            if (N1(L, J) > 1) W1(L, J) = W1(L, J) / real(N1(L, J));
    }

    // Two-way means: factors 1 and 2, 1 and 3, 2 and 3.
    if (NF >= 2) {
        for (int I = 1; I <= NCASE; ++I) {
            W2(IG(I, 1), IG(I, 2), 1) += X(I);
            N2(IG(I, 1), IG(I, 2), 1) = inc(N2(IG(I, 1), IG(I, 2), 1));
            if (NF == 3) {
                W2(IG(I, 1), IG(I, 3), 2) += X(I);
                N2(IG(I, 1), IG(I, 3), 2) = inc(N2(IG(I, 1), IG(I, 3), 2));
                W2(IG(I, 2), IG(I, 3), 3) += X(I);
                N2(IG(I, 2), IG(I, 3), 3) = inc(N2(IG(I, 2), IG(I, 3), 3));
            }
        }
        for (int K = 1; K <= 3; ++K)
            for (int M = 1; M <= 20; ++M)
                for (int L = 1; L <= 20; ++L)
                    if (N2(L, M, K) > 1) W2(L, M, K) = W2(L, M, K) / real(N2(L, M, K));
    }

    // Three-way cell means.
    if (NF == 3) {
        for (int I = 1; I <= NCASE; ++I) {
            W3(IG(I, 1), IG(I, 2), IG(I, 3)) += X(I);
            N3(IG(I, 1), IG(I, 2), IG(I, 3)) = inc(N3(IG(I, 1), IG(I, 2), IG(I, 3)));
        }
        for (int K = 1; K <= 20; ++K)
            for (int M = 1; M <= 20; ++M)
                for (int L = 1; L <= 20; ++L)
                    if (N3(L, M, K) > 1) W3(L, M, K) = W3(L, M, K) / real(N3(L, M, K));
    }

    for (int I = 1; I <= NCASE; ++I) {
        if (NF == 1) {
            RES(I) = X(I) - W1(IG(I, 1), 1);
        } else if (NF == 2 && NT == 3) {
            Real MA = W1(IG(I, 1), 1), MB = W1(IG(I, 2), 2);
            RES(I) = XM + ((X(I) - MA) - MB);
        } else if (NF == 2) {
            RES(I) = X(I) - W2(IG(I, 1), IG(I, 2), 1);
        } else if (NT == 7) {
            Real MA = W1(IG(I, 1), 1), MB = W1(IG(I, 2), 2), MC = W1(IG(I, 3), 3);
            Real MAB = W2(IG(I, 1), IG(I, 2), 1), MAC = W2(IG(I, 1), IG(I, 3), 2), MBC = W2(IG(I, 2), IG(I, 3), 3);
            RES(I) = ((((((X(I) - MAB) - MAC) - MBC) + MA) + MB) + MC) - XM;
        } else {
            RES(I) = X(I) - W3(IG(I, 1), IG(I, 2), IG(I, 3));
        }
    }
}

}  // namespace kx::anova
