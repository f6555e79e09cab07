// MR1: the nested regressions of Y on the leading columns of an uncentred
// design.  All storage is single precision; only the inversion works in
// double.
#include "mant1.h"
#include "syminv.h"
#include "user_words.h"

namespace kx::mant1 {

void MR1(Mr1State& st, int NDIST, int NGVAR, int NDCOL, Mat<Real>& X, Span<Real> Y, Span<Real> BETA,
         Span<Real> SEB, Span<Real> SS, Real& SYY, Real& RSS, Span<Real> RESID) {
    // The set-up: what depends on X alone, and the spread of Y, which
    // permuting Y does not change.
    if (SYY <= Real(0.0f)) {
        for (int I = 1; I <= NDCOL; ++I) {
            for (int J = 1; J <= I; ++J) {
                Real sum = Real(0.0f);
                for (int K = 1; K <= NDIST; ++K) sum = sum + X(K, I) * X(K, J);
                st.XDX(I, J) = sum;
            }
        }
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) sum = sum + Y(K);
        st.YBAR = sum / real(NDIST);
        SYY = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) {
            const Real d = Y(K) - st.YBAR;
            SYY = SYY + d * d;
        }
        for (int M = NGVAR; M <= NDCOL; ++M) {
            for (int I = 1; I <= M; ++I)
                for (int J = 1; J <= I; ++J) st.B(I, J) = st.XDX(I, J);
            SYMINV(st.B, M, kSyminvMant1);
            for (int I = 1; I <= M; ++I)
                for (int J = 1; J <= M; ++J) st.XINV(I, J, M - NGVAR + 1) = st.B(I, J);
        }
    }

    for (int I = 1; I <= NDCOL; ++I) {
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) sum = sum + X(K, I) * Y(K);
        st.XDY(I) = sum;
    }
    // B(I,M): the coefficient of column I in the model of the first M columns.
    for (int M = NGVAR; M <= NDCOL; ++M) {
        for (int I = 1; I <= M; ++I) {
            Real sum = Real(0.0f);
            for (int J = 1; J <= M; ++J) sum = sum + st.XINV(I, J, M - NGVAR + 1) * st.XDY(J);
            st.B(I, M) = sum;
        }
    }
    for (int I = 1; I <= NDCOL; ++I) BETA(I) = st.B(I, NDCOL);
    for (int M = NGVAR; M <= NDCOL; ++M) {
        Real sum = Real(0.0f);
        for (int K = 1; K <= NDIST; ++K) {
            Real R = Y(K);
            for (int I = 1; I <= M; ++I) R = R - X(K, I) * st.B(I, M);
            sum = sum + R * R;
            if (M == NDCOL) RESID(K) = R;
        }
        st.S(M) = sum;
    }
    for (int M = NGVAR + 1; M <= NDCOL; ++M) SS(M - NGVAR) = st.S(M - 1) - st.S(M);
    RSS = st.S(NDCOL);
    for (int M = NGVAR + 1; M <= NDCOL; ++M)
        SEB(M - NGVAR) = standardError(RSS / real(NDIST - NDCOL) * st.XINV(M, M, NDCOL - NGVAR + 1),
                                       [&] { return "Beta " + std::to_string(M - NGVAR); });
}

}  // namespace kx::mant1
