// The elimination of DETER on any square store that gives its elements as
// AA(I,J) (a checked matrix, or the plain storage of the fast path), so
// that both take the same steps.
#pragma once

#include "real.h"

namespace kx::mult {

// The determinant of the leading N x N block of AA, which is destroyed.
// Complete pivoting: the largest element of the remaining block (the first
// met, row by row, on a tie; AA(K,K) before the others) is brought to
// (K,K) by a row and a column exchange, each negating the line it moves
// into place, which leaves the determinant unchanged.  A pivot below
// 1.0E-6 in magnitude makes the determinant 0; the last diagonal element
// is never tested.  Each new element that is at most 1.0E-6 times the old
// one in magnitude becomes 0.  The pivots are multiplied in double.
template <class M>
double deter(int N, M& AA) {
    const Real TINY(1.0E-6f);
    for (int K = 1; K <= N - 1; ++K) {
        Real PIV = AA(K, K);
        int IP = K, JP = K;
        for (int I = K; I <= N; ++I)
            for (int J = K; J <= N; ++J)
                if (abs(AA(I, J)) > abs(PIV)) {
                    PIV = AA(I, J);
                    IP = I;
                    JP = J;
                }
        if (abs(PIV) < TINY) return 0.0;
        if (IP != K)
            for (int J = K; J <= N; ++J) {
                Real T = AA(K, J);
                AA(K, J) = -AA(IP, J);
                AA(IP, J) = T;
            }
        if (JP != K)
            for (int I = K; I <= N; ++I) {
                Real T = AA(I, K);
                AA(I, K) = -AA(I, JP);
                AA(I, JP) = T;
            }
        for (int I = K + 1; I <= N; ++I) {
            const Real R = AA(I, K) / AA(K, K);
            for (int J = K; J <= N; ++J) {
                Real A = AA(I, J) - R * AA(K, J);
                if (abs(A) <= TINY * abs(AA(I, J))) A = Real(0.0f);
                AA(I, J) = A;
            }
        }
    }
    double DET = 1.0;
    for (int K = 1; K <= N; ++K) DET = DET * static_cast<double>(AA(K, K).f());
    return DET;
}

}  // namespace kx::mult
