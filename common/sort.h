// Ascending sort of A(1..N) in place by Shell's method with halving gaps.
// REALs are compared as signed magnitudes: -0 before +0, the NaN of 0/0
// before every number; equal values are never exchanged.
#pragma once

#include "array.h"
#include "real.h"

namespace kx {

inline void SORT(Span<Real> A, int N) {
    int M = N;
    while ((M = M / 2) != 0) {
        for (int J = 1; J <= N - M; ++J) {
            for (int I = J; I >= 1; I -= M) {
                int L = I + M;
                if (A(I) <= A(L)) break;
                Real T = A(I);
                A(I) = A(L);
                A(L) = T;
            }
        }
    }
}

}  // namespace kx
