#include "mr1.h"

#include <algorithm>
#include <optional>
#include <string>

#include "io.h"
#include "syminv.h"
#include "user_words.h"

namespace kx {

namespace {

std::string regressor(int J) { return "X(" + std::to_string(J) + ")"; }

// X'X and the inverses of its leading blocks, once the sums of X'X are
// known to allow them.
void firstCall(MR1Store& s, int N, int NX, Mat<Real>& X, const FittedSums& sums) {
    for (int I = 1; I <= NX; ++I) {
        for (int J = 1; J <= I; ++J) {
            Real sum = 0.0f;
            for (int K = 1; K <= N; ++K) sum = sum + X(K, I) * X(K, J);
            s.XDX(I, J) = sum;
            s.XDX(J, I) = sum;
        }
    }
    checkBeforeInversion(sums);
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
// after another; what differs is only which independent sums and residuals
// advance side by side.  A running sum or residual never becomes -0 (each
// starts at +0 or at the response with any -0 made +0, and x + y is -0 only
// when both are -0, x - y only when x is -0 and y is +0), so the plain float
// operations, without the +0 rule on each product, give the same bits.

// The subscripts the raw loops use must lie inside the stores.
void checkShape(int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    if (NX > 20 || NX > X.cols()) outOfBounds(X.name(), NX, 1, std::min(20, X.cols()));
    if (N > X.rows()) outOfBounds(X.name(), N, 1, X.rows());
    if (N > Y.size()) outOfBounds(Y.name(), N, 1, Y.size());
}

// Sum of squares of the response, in a register.
Real totalSumFast(int N, Vec<Real>& Y) {
    const Real* y = Y.data();
    float a = 0.0f;
    for (int K = 0; K < N; ++K) a = a + y[K].f() * y[K].f();
    return a;
}

// X'Y: four columns at a time, each sum over the cases in order.
void crossProductsFast(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    const Real* y = Y.data();
    int J = 1;
    for (; J + 3 <= NX; J += 4) {
        const Real* c0 = X.column(J).data();
        const Real* c1 = X.column(J + 1).data();
        const Real* c2 = X.column(J + 2).data();
        const Real* c3 = X.column(J + 3).data();
        float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
        for (int K = 0; K < N; ++K) {
            const float yk = y[K].f();
            a0 = a0 + c0[K].f() * yk;
            a1 = a1 + c1[K].f() * yk;
            a2 = a2 + c2[K].f() * yk;
            a3 = a3 + c3[K].f() * yk;
        }
        s.XDY(J) = a0;
        s.XDY(J + 1) = a1;
        s.XDY(J + 2) = a2;
        s.XDY(J + 3) = a3;
    }
    for (; J <= NX; ++J) {
        const Real* c = X.column(J).data();
        float a = 0.0f;
        for (int K = 0; K < N; ++K) a = a + c[K].f() * y[K].f();
        s.XDY(J) = a;
    }
}

// Residual sums of squares, sixteen cases at a time: the residuals of the
// sixteen cases under one model are formed side by side in four vectors of
// four, then their squares are added to that model's sum in case order.
typedef float Four __attribute__((vector_size(16)));

inline Four load4(const Real* p) {
    Four v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Adds the four lanes of q to a, one after another.
inline float addLanes(float a, Four q) {
    a = a + q[0];
    a = a + q[1];
    a = a + q[2];
    return a + q[3];
}

void residualSumsFast(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y) {
    const Real* col[20];
    Four b[20][20];  // b[M-1][J-1]: B(J,M) in every lane
    float sum[20];
    for (int J = 0; J < NX; ++J) col[J] = X.column(J + 1).data();
    for (int M = 1; M <= NX; ++M) {
        for (int J = 1; J <= M; ++J) {
            const float bJ = s.B(J, M).f();
            b[M - 1][J - 1] = Four{bJ, bJ, bJ, bJ};
        }
        sum[M - 1] = 0.0f;
    }
    const Real* y = Y.data();
    const Four zero = {0.0f, 0.0f, 0.0f, 0.0f};
    int K = 0;
    for (; K + 16 <= N; K += 16) {
        const Four y0 = load4(y + K) + zero, y1 = load4(y + K + 4) + zero;
        const Four y2 = load4(y + K + 8) + zero, y3 = load4(y + K + 12) + zero;
        for (int M = 0; M < NX; ++M) {
            Four e0 = y0, e1 = y1, e2 = y2, e3 = y3;
            for (int J = 0; J <= M; ++J) {
                const Four bJ = b[M][J];
                const Real* x = col[J] + K;
                e0 = e0 - bJ * load4(x);
                e1 = e1 - bJ * load4(x + 4);
                e2 = e2 - bJ * load4(x + 8);
                e3 = e3 - bJ * load4(x + 12);
            }
            float a = sum[M];
            a = addLanes(a, e0 * e0);
            a = addLanes(a, e1 * e1);
            a = addLanes(a, e2 * e2);
            a = addLanes(a, e3 * e3);
            sum[M] = a;
        }
    }
    for (; K < N; ++K) {
        for (int M = 0; M < NX; ++M) {
            float e = y[K].f() + 0.0f;
            for (int J = 0; J <= M; ++J) e = e - b[M][J][0] * col[J][K].f();
            sum[M] = sum[M] + e * e;
        }
    }
    for (int M = 1; M <= NX; ++M) s.S(M) = sum[M - 1];
}

}  // namespace

void fitNested(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& SS, Real& TSS,
               Real& ESS, Vec<Real>& RES, int IFIRST) {
    const bool fast = s.fast && IFIRST == 0;
    if (fast) checkShape(N, NX, X, Y);

    if (fast) {
        TSS = totalSumFast(N, Y);
    } else {
        TSS = 0.0f;
        for (int K = 1; K <= N; ++K) TSS = TSS + Y(K) * Y(K);
    }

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
}

void tValues(MR1Store& s, int N, int NX, Vec<Real>& BETA, Real ESS, Vec<Real>& T) {
    Real MSE = ESS / real(N - NX - 1);
    for (int I = 1; I <= NX; ++I) {
        Real V = MSE * s.XINV(I, I, NX);
        // Nearly dependent regressors can leave a negative diagonal in the
        // inverse: the matrix is singular in all but name.
        if (V < Real(0.0f) && !isNaN(V)) stopText("Singular matrix!");
        T(I) = BETA(I) / standardError(V, [I] { return regressor(I); });
    }
}

namespace {

// The sums of a fit, in the words of the tables, for their checks.
FittedSums fittedSums(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA) {
    // Made whole, its names from the start (no assignment into an empty
    // name, which GCC 12 at -O3 warns of wrongly).
    return FittedSums{
        .NX = NX,
        .XDX = [&s](int I, int J) { return double(s.XDX(I, J).f()); },
        .column = regressor,
        .columnNonzero = [&X, N](int J) { return anyNonzero(X.column(J), N); },
        .SYYname = "TSS",
        .dependent = "Y",
        .dependentNonzero = [&Y, N] { return anyNonzero(Y, N); },
        .XDY = [&s](int J) { return double(s.XDY(J).f()); },
        .BETA = [&BETA](int J) { return double(BETA(J).f()); },
        .coefficient = [](int J) { return "Coefficient of " + regressor(J); },
        .RSSname = "ESS",
    };
}

}  // namespace

void MR1(MR1Store& s, int N, int NX, Mat<Real>& X, Vec<Real>& Y, Vec<Real>& BETA, Vec<Real>& T, Vec<Real>& SS,
         Real& TSS, Real& ESS, Vec<Real>& RES, int IFIRST) {
    // The first fit, the observed data's: the sums its results are built
    // on must lie within the range of a REAL.  The later fits permute the
    // response, whose squares stay the same, against the same X'X.
    std::optional<FittedSums> sums;
    if (IFIRST != 0) {
        sums.emplace(fittedSums(s, N, NX, X, Y, BETA));
        firstCall(s, N, NX, X, *sums);
    }
    fitNested(s, N, NX, X, Y, BETA, SS, TSS, ESS, RES, IFIRST);
    tValues(s, N, NX, BETA, ESS, T);
    if (!sums) return;
    sums->SYY = TSS.f();
    sums->RSS = ESS.f();
    checkFit(*sums);
}

}  // namespace kx
