// The sum of the logarithms of the one-way F-values of the variables, and
// the within-sample sum of squares E.
#include "mult.h"

namespace kx::mult {

void SUMF(SumfState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& X, Real& SUMLF) {
    Vec<int>& NCLAS = st.NCLAS;
    Vec<Real>& S1 = st.S1;
    Vec<Real>& S2 = st.S2;
    Vec<Real>& S3 = st.S3;
    Vec<Real>& F = st.F;

    if (st.NSAMP == 0) {
        // Sample sizes, the correction term and the total sum of squares
        // of each variable, and the ratio of the degrees of freedom.
        for (int J = 1; J <= NDVAR; ++J) {
            for (int I = 1; I <= NCASE; ++I) {
                const int K = S(I);
                if (K > st.NSAMP) st.NSAMP = K;
                if (J == 1) NCLAS(K) = NCLAS(K) + 1;
                S1(J) = S1(J) + X(I, J);
                S2(J) = S2(J) + X(I, J) * X(I, J);
            }
            S1(J) = S1(J) * S1(J) / real(NCASE);
            S2(J) = S2(J) - S1(J);
        }
        st.DFRAT = real(NCASE - st.NSAMP) / real(st.NSAMP - 1);
    }

    SUMLF = Real(0.0f);
    for (int J = 1; J <= NDVAR; ++J) {
        for (int K = 1; K <= st.NSAMP; ++K) S3(K) = Real(0.0f);
        for (int I = 1; I <= NCASE; ++I) S3(S(I)) = S3(S(I)) + X(I, J);
        Real between = -S1(J);
        for (int K = 1; K <= st.NSAMP; ++K) between = between + S3(K) * S3(K) / real(NCLAS(K));
        const Real within = S2(J) - between;
        F(J) = (st.DFRAT * between) / within;
        // An F-value that is not positive (not a number included) adds -50.
        if (F(J) > Real(0.0f)) {
            SUMLF = SUMLF + log(F(J));
        } else {
            SUMLF = SUMLF + Real(-50.0f);
        }
    }
}

void EVAL(EvalState& st, int NCASE, int NDVAR, Span<int> S, Mat<Real>& A, Real& E) {
    Vec<int>& NCLAS = st.NCLAS;
    Vec<Real>& WA = st.WA;
    Mat<Real>& WB = st.WB;

    if (st.NSAMP == 0) {
        for (int I = 1; I <= NCASE; ++I) {
            const int K = S(I);
            if (K > st.NSAMP) st.NSAMP = K;
            NCLAS(K) = NCLAS(K) + 1;
        }
        for (int K = 1; K <= st.NSAMP; ++K)
            if (NCLAS(K) == 0) endRun("Zero sample size not allowed!");
    }

    E = Real(0.0f);
    for (int J = 1; J <= NDVAR; ++J) {
        for (int K = 1; K <= st.NSAMP; ++K) WA(K) = Real(0.0f);
        for (int I = 1; I <= NCASE; ++I) WA(S(I)) = WA(S(I)) + A(I, J);
        for (int K = 1; K <= st.NSAMP; ++K) WB(J, K) = WA(K) / real(NCLAS(K));
    }
    for (int J = 1; J <= NDVAR; ++J)
        for (int I = 1; I <= NCASE; ++I) {
            const Real D = A(I, J) - WB(J, S(I));
            E = E + D * D;
        }
}

}  // namespace kx::mult
