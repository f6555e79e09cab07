#include "mr1.h"

#include <algorithm>

#include "io.h"
#include "syminv.h"

namespace kx {

Cube::Cube(const char* name, int n1, int n2, int n3)
    : name_(name),
      n1_(n1),
      n2_(n2),
      n3_(n3),
      v_(static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2) * static_cast<std::size_t>(n3)) {}

void Cube::check(int i, int j, int k) const {
    if (i < 1 || i > n1_) outOfBounds(name_, i, 1, n1_);
    if (j < 1 || j > n2_) outOfBounds(name_, j, 1, n2_);
    if (k < 1 || k > n3_) outOfBounds(name_, k, 1, n3_);
}

namespace {

// X'X and the inverses of its leading blocks.
void firstCall(MR1Store& s, int N, int NX, Mat<Real>& X) {
    for (int I = 1; I <= NX; ++I) {
        for (int J = 1; J <= I; ++J) {
            Real sum = 0.0f;
            for (int K = 1; K <= N; ++K) sum = sum + X(K, I) * X(K, J);
            s.XDX(I, J) = sum;
            s.XDX(J, I) = sum;
        }
    }
    for (int M = 1; M <= NX; ++M) {
        for (int I = 1; I <= M; ++I)
            for (int J = 1; J <= M; ++J) s.G(I, J) = s.XDX(I, J);
        SYMINV(s.G, M, kSyminvRegr);
        for (int I = 1; I <= M; ++I)
            for (int J = 1; J <= M; ++J) s.XINV(I, J, M) = s.G(I, J);
    }
}

// X'Y, element by element.
void crossProducts(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    for (int J = 1; J <= NX; ++J) {
        Real sum = 0.0f;
        for (int K = 1; K <= N; ++K) sum = sum + X(K, J) * Y(K);
        s.XDY(J) = sum;
    }
}

// The residual sum of squares of every nested model; on request the
// residuals of the full model.
void residualSums(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& RES, bool keepResiduals) {
    for (int M = 1; M <= NX; ++M) {
        Real sum = 0.0f;
        for (int K = 1; K <= N; ++K) {
            Real EK = Y(K);
            for (int J = 1; J <= M; ++J) EK = EK - s.B(J, M) * X(K, J);
            sum = sum + EK * EK;
            if (keepResiduals && M == NX) RES(K) = EK;
        }
        s.S(M) = sum;
    }
}

// The same X'Y and residual sums on the raw columns.  Every sum still runs
// over the cases in order and every residual subtracts its products one
// after another; only the order in which independent sums advance differs.
// A running sum or residual never becomes -0 (each starts at +0 or at the
// response with any -0 made +0, and x + y is -0 only when both are -0,
// x - y only when x is -0 and y is +0), so the plain float operations,
// without the +0 rule on each product, give the same bits.
constexpr int kBlock = 64;

// The subscripts the raw loops use must lie inside the stores.
void checkShape(int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    if (NX > 20 || NX > X.cols()) outOfBounds(X.name(), NX, 1, std::min(20, X.cols()));
    if (N > X.rows()) outOfBounds(X.name(), N, 1, X.rows());
    if (N > Y.size()) outOfBounds(Y.name(), N, 1, Y.size());
}

void crossProductsFast(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    const Real* col[20];
    float acc[20];
    for (int J = 0; J < NX; ++J) {
        col[J] = X.column(J + 1).data();
        acc[J] = 0.0f;
    }
    const Real* y = Y.data();
    for (int K = 0; K < N; ++K) {
        const float yk = y[K].f();
        for (int J = 0; J < NX; ++J) acc[J] = acc[J] + col[J][K].f() * yk;
    }
    for (int J = 0; J < NX; ++J) s.XDY(J + 1) = Real(acc[J]);
}

void residualSumsFast(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    const Real* col[20];
    float b[20][20];  // b[M-1][J-1] = B(J,M)
    float sum[20];
    for (int J = 0; J < NX; ++J) col[J] = X.column(J + 1).data();
    for (int M = 1; M <= NX; ++M) {
        for (int J = 1; J <= M; ++J) b[M - 1][J - 1] = s.B(J, M).f();
        sum[M - 1] = 0.0f;
    }
    const Real* y = Y.data();
    alignas(16) float e[20][kBlock];  // e[M-1][k]: residual of case K0+k+1 under model M
    for (int K0 = 0; K0 < N; K0 += kBlock) {
        const int n = std::min(kBlock, N - K0);
        for (int M = 0; M < NX; ++M) {
            float* eM = e[M];
            for (int k = 0; k < n; ++k) eM[k] = y[K0 + k].f() + 0.0f;
            for (int J = 0; J <= M; ++J) {
                const float bJ = b[M][J];
                const Real* x = col[J] + K0;
                for (int k = 0; k < n; ++k) eM[k] = eM[k] - bJ * x[k].f();
            }
        }
        for (int k = 0; k < n; ++k)
            for (int M = 0; M < NX; ++M) sum[M] = sum[M] + e[M][k] * e[M][k];
    }
    for (int M = 1; M <= NX; ++M) s.S(M) = Real(sum[M - 1]);
}

}  // namespace

void MR1(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& T, Vec<Real>& SS,
         Real& TSS, Real& ESS, Vec<Real>& RES, int IFIRST) {
    if (IFIRST != 0) firstCall(s, N, NX, X);
    const bool fast = s.fast && IFIRST == 0;
    if (fast) checkShape(N, NX, X, Y);

    TSS = 0.0f;
    for (int K = 1; K <= N; ++K) TSS = TSS + Y(K) * Y(K);

    if (fast) {
        crossProductsFast(s, N, NX, X, Y);
    } else {
        crossProducts(s, N, NX, X, Y);
    }

    for (int M = 1; M <= NX; ++M) {
        for (int I = 1; I <= M; ++I) {
            Real sum = 0.0f;
            for (int J = 1; J <= M; ++J) sum = sum + s.XINV(I, J, M) * s.XDY(J);
            s.B(I, M) = sum;
        }
    }
    for (int I = 1; I <= NX; ++I) BETA(I) = s.B(I, NX);

    if (fast) {
        residualSumsFast(s, N, NX, X, Y);
    } else {
        residualSums(s, N, NX, X, Y, RES, IFIRST == 1);
    }

    SS(1) = TSS - s.S(1);
    for (int M = 2; M <= NX; ++M) SS(M) = s.S(M - 1) - s.S(M);
    ESS = s.S(NX);

    Real MSE = ESS / real(N - NX - 1);
    for (int I = 1; I <= NX; ++I) {
        Real V = MSE * s.XINV(I, I, NX);
        // Nearly dependent regressors can leave a negative diagonal in the
        // inverse: the matrix is singular in all but name.
        if (V < Real(0.0f) && !isNaN(V)) stopText("Singular matrix!");
        T(I) = BETA(I) / sqrt(V);
    }
}

}  // namespace kx
