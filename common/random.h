// The suite's random numbers: the generator of Wichmann and Hill on the
// shared state RAND, and the random permutation built on it.  A seed sets
// all three words; every test draws in a fixed order, so the same seed
// reproduces a run.
#pragma once

#include <bit>
#include <cstddef>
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

// Next uniform number in [0, 1) from the state `s`; advances it by one draw.
inline Real RANDOM(RandState& s) {
    // Single-precision reciprocals of the three moduli, by their bit patterns.
    const Real C1(std::bit_cast<float>(0x380A9151u));  // 1/30269
    const Real C2(std::bit_cast<float>(0x380A64D7u));  // 1/30307
    const Real C3(std::bit_cast<float>(0x380A5225u));  // 1/30323
    s.word1 = 171 * (s.word1 % 177) - 2 * (s.word1 / 177);
    s.word2 = 172 * (s.word2 % 176) - 35 * (s.word2 / 176);
    s.word3 = 170 * (s.word3 % 178) - 63 * (s.word3 / 178);
    if (s.word1 < 0) s.word1 += 30269;
    if (s.word2 < 0) s.word2 += 30307;
    if (s.word3 < 0) s.word3 += 30323;
    Real sum = (real(s.word1) * C1 + real(s.word2) * C2) + real(s.word3) * C3;
    return sum - real(ifix(sum));
}

// Next uniform number in [0, 1); advances RAND.
inline Real RANDOM() { return RANDOM(RAND); }

// Draws in blocks: r[0..n-1] receive the next n numbers from `s`, exactly
// the ones n calls of RANDOM would give, and `s` is advanced by n draws.
// Every randomization loop takes its draws this way.
void RANDOMS(RandState& s, Real* r, std::size_t n);
inline void RANDOMS(Real* r, std::size_t n) { RANDOMS(RAND, r, n); }

// The state `n` draws further on, reached at once: each word is a
// multiplicative congruential generator, so its n-th successor is
// (a**n mod m) x word mod m.
RandState ahead(const RandState& s, std::uint64_t n);

namespace detail {
// One step of the shuffle: the draw r chooses J in 1..K, and X(K) and X(J)
// are exchanged through a `Temp`.
template <class T, class Temp>
inline void permStep(Span<T> X, int K, Real r) {
    int J = ifix(r * real(K)) + 1;
    if (J > K) J = K;  // the rounded product can reach K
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
}  // namespace detail

// Puts X(1..N) into a random order, continuing from its present order:
// N-1 draws, for K = N down to 2.  `Temp` is the type through which two
// elements are exchanged (a REAL for the integer vectors that some programs
// exchange through a REAL variable).
template <class T, class Temp = T>
void PERMUT(Span<T> X, int N) {
    for (int K = N; K >= 2; --K) detail::permStep<T, Temp>(X, K, RANDOM());
}

// PERMUT with its N-1 draws made beforehand (r[0] for K = N, r[1] for
// K = N-1, ...): the same exchanges as PERMUT after those draws.
template <class T, class Temp = T>
void PERMUT(Span<T> X, int N, const Real* r) {
    for (int K = N; K >= 2; --K) detail::permStep<T, Temp>(X, K, r[N - K]);
}

}  // namespace kx
