// The suite's random numbers: the generator of Wichmann and Hill on the
// shared state RAND, and the random permutation built on it.  A seed sets
// all three words; every test draws in a fixed order, so the same seed
// reproduces a run.
#pragma once

#include <bit>
#include <cstdint>
#include <type_traits>

#include "array.h"
#include "real.h"

namespace kx {

struct RandState {
    std::int32_t word1 = 0, word2 = 0, word3 = 0;
    void seed(std::int32_t s) { word1 = word2 = word3 = s; }
};

// The one random number state of a program run.
extern RandState RAND;

// Next uniform number in [0, 1); advances RAND.
inline Real RANDOM() {
    // Single-precision reciprocals of the three moduli, by their bit patterns.
    const Real C1(std::bit_cast<float>(0x380A9151u));  // 1/30269
    const Real C2(std::bit_cast<float>(0x380A64D7u));  // 1/30307
    const Real C3(std::bit_cast<float>(0x380A5225u));  // 1/30323
    RandState& s = RAND;
    s.word1 = 171 * (s.word1 % 177) - 2 * (s.word1 / 177);
    s.word2 = 172 * (s.word2 % 176) - 35 * (s.word2 / 176);
    s.word3 = 170 * (s.word3 % 178) - 63 * (s.word3 / 178);
    if (s.word1 < 0) s.word1 += 30269;
    if (s.word2 < 0) s.word2 += 30307;
    if (s.word3 < 0) s.word3 += 30323;
    Real sum = (real(s.word1) * C1 + real(s.word2) * C2) + real(s.word3) * C3;
    return sum - real(ifix(sum));
}

// Puts X(1..N) into a random order, continuing from its present order:
// N-1 draws, for K = N down to 2.  `Temp` is the type through which two
// elements are exchanged (a REAL for the integer vectors that some programs
// exchange through a REAL variable).
template <class T, class Temp = T>
void PERMUT(Span<T> X, int N) {
    for (int K = N; K >= 2; --K) {
        Real r = RANDOM();
        int J = ifix(r * real(K)) + 1;
        if (J > K) J = K;
        if constexpr (std::is_same_v<Temp, Real> && !std::is_same_v<T, Real>) {
            Real temp = real(X(K));
            X(K) = X(J);
            X(J) = static_cast<T>(ifix(temp));
        } else {
            Temp temp = X(K);
            X(K) = X(J);
            X(J) = temp;
        }
    }
}

}  // namespace kx
