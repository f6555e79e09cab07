// The suite's random numbers: the generator of Wichmann and Hill on the
// shared state RAND, and the random permutation built on it.  A seed sets
// all three words; every test draws in a fixed order, so the same seed
// reproduces a run.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "array.h"
#include "memory.h"
#include "real.h"

namespace kx {

struct RandState {
    std::int32_t word1 = 0, word2 = 0, word3 = 0;
    void seed(std::int32_t s) { word1 = word2 = word3 = s; }
};

// The one random number state of a program run.
extern RandState RAND;

namespace generator {
// Single-precision reciprocals of the three moduli, by their bit patterns.
inline constexpr Real C1(std::bit_cast<float>(0x380A9151u));  // 1/30269
inline constexpr Real C2(std::bit_cast<float>(0x380A64D7u));  // 1/30307
inline constexpr Real C3(std::bit_cast<float>(0x380A5225u));  // 1/30323
}  // namespace generator

// Next uniform number in [0, 1) from the state `s`; advances it by one draw.
inline Real RANDOM(RandState& s) {
    s.word1 = 171 * (s.word1 % 177) - 2 * (s.word1 / 177);
    s.word2 = 172 * (s.word2 % 176) - 35 * (s.word2 / 176);
    s.word3 = 170 * (s.word3 % 178) - 63 * (s.word3 / 178);
    if (s.word1 < 0) s.word1 += 30269;
    if (s.word2 < 0) s.word2 += 30307;
    if (s.word3 < 0) s.word3 += 30323;
    using namespace generator;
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

// Draws in blocks that are only compared with 0.5: of the next n numbers
// from `s`, number k sets `bit` in flags[k] when it is below 0.5 (as
// RANDOM(s) < 0.5 would find), and `s` moves on by n draws.
void halves(RandState& s, std::uint32_t* flags, std::size_t n, std::uint32_t bit);

// The state `n` draws further on, reached at once: each word is a
// multiplicative congruential generator, so its n-th successor is
// (a**n mod m) x word mod m.
RandState ahead(const RandState& s, std::uint64_t n);

namespace detail {
// Four single-precision numbers or integers side by side; every operation
// on them is the IEEE operation of each lane.
using F4 = float __attribute__((vector_size(16)));
using I4 = std::int32_t __attribute__((vector_size(16)));
static_assert(sizeof(Real) == sizeof(float) && std::is_trivially_copyable_v<Real>);

inline F4 load4(const float* p) {
    F4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline F4 load4(const Real* p) {
    F4 v;
    std::memcpy(&v, static_cast<const void*>(p), sizeof v);
    return v;
}
inline void store4(Real* p, F4 v) { std::memcpy(static_cast<void*>(p), &v, sizeof v); }

// X(K) and X(J) exchanged through a `Temp` (a REAL for the integer vectors
// that some programs exchange through a REAL variable).
template <class T, class Temp>
inline void exchange(Span<T> X, int K, int J) {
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

// One step of the shuffle: the draw r chooses J in 1..K, and X(K) and X(J)
// are exchanged.
template <class T, class Temp>
inline void permStep(Span<T> X, int K, Real r) {
    int J = ifix(r * real(K)) + 1;
    if (J > K) J = K;  // the rounded product can reach K
    exchange<T, Temp>(X, K, J);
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

// The exchanges of `calls` consecutive PERMUT calls on N elements, drawn
// from `s`: J[c*(N-1) + N-K] receives the J of step K (K = N down to 2) of
// call c, and `s` is advanced by calls x (N-1) draws.  The exchanges depend
// on the draws alone, not on what is exchanged, so they can be made ahead
// of the shuffles they serve (and on another thread).  N below 2
// exchanges nothing; N at most 2**24.
template <class Index>
void exchangePartners(RandState& s, int N, std::size_t calls, Index* J) {
    static_assert(std::is_integral_v<Index>);
    if (N < 2) return;
    const std::size_t steps = static_cast<std::size_t>(N - 1);
    constexpr std::size_t kBlock = 4096;
    std::vector<Real>& draws = keptByThread([] { return std::vector<Real>(kBlock); });
    Real* r = draws.data();
    std::size_t done = 0, total = calls * steps;
    while (done < total) {
        const std::size_t n = total - done < kBlock ? total - done : kBlock;
        RANDOMS(s, r, n);
        // Step N-K of a call uses K; the product r x REAL(K) lies in [0, K]
        // and is never -0, so a plain truncation is INT.
        for (std::size_t k = 0; k < n;) {
            const std::size_t step = (done + k) % steps;
            const std::size_t len = n - k < steps - step ? n - k : steps - step;
            const int top = N - static_cast<int>(step);
            Index* dst = J + done + k;
            const Real* in = r + k;
            std::size_t i = 0;
            typedef Index IX __attribute__((vector_size(4 * sizeof(Index))));
            for (; i + 4 <= len; i += 4) {
                const detail::I4 K = top - static_cast<int>(i) - detail::I4{0, 1, 2, 3};
                const detail::I4 j =
                    __builtin_convertvector(detail::load4(in + i) * __builtin_convertvector(K, detail::F4),
                                            detail::I4) + 1;
                const IX partner = __builtin_convertvector(j > K ? K : j, IX);
                std::memcpy(dst + i, &partner, sizeof partner);
            }
            for (; i < len; ++i) {
                const int K = top - static_cast<int>(i);
                const int j = static_cast<int>(in[i].f() * static_cast<float>(K)) + 1;
                dst[i] = static_cast<Index>(j > K ? K : j);
            }
            k += len;
        }
        done += n;
    }
}

// PERMUT with its exchanges worked out beforehand (J[0] for K = N, J[1] for
// K = N-1, ..., as exchangePartners gives them): the same order as PERMUT
// after the draws the exchanges came from.
template <class T, class Temp = T, class Index>
    requires std::is_integral_v<Index>
void PERMUT(Span<T> X, int N, const Index* J) {
    for (int K = N; K >= 2; --K) detail::exchange<T, Temp>(X, K, static_cast<int>(J[N - K]));
}

}  // namespace kx
