#include "count.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "io.h"
#include "random.h"
#include "settings.h"
#include "threads.h"

namespace kx {

namespace {

constexpr const char* kCountHeading =
    "(/,' Total Number of Possibilities =',I10,2/,"
    "' Comparison of Randomization Sums with Observed',/,"
    "'                  <=        >=   2-sided',/,"
    "'     Count      Obs.      Obs.     count',/,"
    "' =======================================')";
constexpr const char* kSampleHeading =
    "(/,' Comparison of Randomized Sums with Observed',/,"
    "'                  <=        >=   2-sided',/,"
    "'      Rand      Obs.      Obs.     count',/,"
    "' =======================================')";
constexpr const char* kRow = "(4I10)";

// Running counts of sums at most, at least, and at least as far from zero as
// the observed sum.
struct Counts {
    int NLE = 0, NGE = 0, NABS = 0;
    Counts& operator+=(const Counts& c) {
        NLE += c.NLE;
        NGE += c.NGE;
        NABS += c.NABS;
        return *this;
    }
};

// The three comparisons of a sum SR with the observed sum SOBS.
struct Comparison {
    Real SOBS, ASOBS, TOL;
    // A sum within TOL of the observed one counts as equal to it: at most
    // LOW, at least HIGH, as far from zero as FAR.
    Real LOW, HIGH, FAR;
    explicit Comparison(Real sobs)
        : SOBS(sobs), ASOBS(abs(sobs)), TOL(tolerance(abs(sobs))), LOW(SOBS + TOL), HIGH(SOBS - TOL), FAR(ASOBS - TOL) {}
    void count(Real SR, Counts& c) const {
        if (SR < LOW) ++c.NLE;
        if (SR > HIGH) ++c.NGE;
        if (abs(SR) > FAR) ++c.NABS;
    }
};

// 2**N as an integer power: 0 for a negative N.
int ipow2(int N) { return N < 0 ? 0 : 1 << N; }

void listRow(int number, const Counts& c) { out.both(kRow, number, c.NLE, c.NGE, c.NABS); }

void percentages(const Counts& c, int divisor, const Comparison& cmp, Real& PLE, Real& PGE, Real& PABS) {
    PLE = level(c.NLE, divisor, cmp.SOBS);
    PGE = level(c.NGE, divisor, cmp.SOBS);
    PABS = level(c.NABS, divisor, cmp.SOBS);
}

// ---------------------------------------------------------------------------
// The enumeration in chunks.  Pattern b (counting from 0; ICOUNT = b + 1)
// has the sign of D(J) changed exactly when bit J-1 of b is set.  A chunk is
// 2**L consecutive patterns that share the bits from L up: every sum of the
// chunk starts with one of the 2**L partial sums over D(1..L), formed once
// by the same additions in the same order, and goes on with the same signed
// values D(L+1..N) added one after another.  So every sum is bit for bit the
// sum formed afresh, only shared where the additions are the same.  (Plain
// float additions serve: a sum that starts at +0 never becomes -0.)

// REALs compared through integers: the key orders the bit patterns as the
// suite orders REALs (-0 below +0, the NaN below every number).
inline std::int32_t orderKey(float v) { return Real::orderKey(v); }

struct Keys {
    std::int32_t le, ge, abs;  // keys of SOBS + TOL, SOBS - TOL, ASOBS - TOL
};

// Counts the sums S[from..to-1].
Counts countSums(const float* S, int from, int to, const Keys& k) {
    int nle = 0, nge = 0, nabs = 0;
    for (int i = from; i < to; ++i) {
        std::int32_t s = orderKey(S[i]);
        std::int32_t a = orderKey(std::bit_cast<float>(std::bit_cast<std::uint32_t>(S[i]) & 0x7FFFFFFFu));
        nle += s < k.le;
        nge += s > k.ge;
        nabs += a > k.abs;
    }
    return {nle, nge, nabs};
}

struct Row {
    int ICOUNT;
    Counts c;  // counts within the chunk up to this pattern
};

struct ChunkResult {
    Counts total;
    std::vector<Row> rows;
};

struct Enumeration {
    int N, L, C;                 // values, low bits, patterns per chunk
    std::vector<float> prefix;   // partial sums over D(1..L), by the low bits
    std::vector<float> value;    // D(1..N) as received
    Keys keys;
    bool listing;
    int ISKIP;

    // The sums of chunk c into S[0..C-1], pattern order.
    void sums(std::int64_t c, float* S) const {
        std::memcpy(S, prefix.data(), sizeof(float) * static_cast<std::size_t>(C));
        for (int k = L; k < N; ++k) {
            float a = ((c >> (k - L)) & 1) ? -value[k] : value[k];
            for (int i = 0; i < C; ++i) S[i] = S[i] + a;
        }
    }

    void chunk(std::int64_t c, float* S, ChunkResult& r) const {
        sums(c, S);
        r.rows.clear();
        if (!listing) {
            r.total = countSums(S, 0, C, keys);
            return;
        }
        // Patterns of this chunk are ICOUNT = base+1 .. base+C; a row ends
        // at every multiple of ISKIP among them.
        std::int64_t base = c * C;
        std::int64_t next = (base / ISKIP + 1) * ISKIP;
        Counts run;
        int from = 0;
        for (; next <= base + C; next += ISKIP) {
            int to = static_cast<int>(next - base);
            run += countSums(S, from, to, keys);
            r.rows.push_back({static_cast<int>(next), run});
            from = to;
        }
        run += countSums(S, from, C, keys);
        r.total = run;
    }
};

// ---------------------------------------------------------------------------
// Sampling in blocks.  Pattern t (from 0; IRAND = t + 2) takes the numbers
// t*N .. t*N + N-1 of the stream that starts at the call, one per value in
// index order, and changes the sign of value I when its number is below
// 0.5.  Which signs change depends on the draws alone, so the patterns are
// drawn in chunks on any thread (each chunk's place in the stream reached
// at once with `ahead`) and kept as one bit per value and pattern; the sign
// value I holds in pattern t is the one it was received with, changed once
// for every change up to t, so the bits become signs by a running
// exclusive or along the patterns, carried from chunk to chunk in pattern
// order.  The sums of a pattern then need only those signs: each is
// 0 + D(1) + ... + D(N) in index order with D(I) negated exactly where the
// plain loop has it negated, bit for bit the plain loop's sum.  (Plain
// single-precision additions serve: a sum that starts at +0 never becomes
// -0.  Negation is a change of the sign bit, so the values are exact.)

using detail::F4;
using detail::I4;
using U4 = std::uint32_t __attribute__((vector_size(16)));

constexpr int kWord = 32;  // patterns whose sign bits share a word

inline U4 loadU4(const std::uint32_t* p) {
    U4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void storeU4(std::uint32_t* p, U4 v) { std::memcpy(p, &v, sizeof v); }
inline void storeF4(float* p, F4 v) { std::memcpy(p, &v, sizeof v); }

// Each bit k of w becomes the exclusive or of bits 0..k, then the whole word
// is inverted where `carry` is all ones: changes within a word of patterns
// become signs, counting from the signs held before its first pattern.
inline U4 runningXor(U4 w, U4 carry) {
    w ^= w << 1;
    w ^= w << 2;
    w ^= w << 4;
    w ^= w << 8;
    w ^= w << 16;
    return w ^ carry;
}

// All ones where bit 31 is set (the sign after the last pattern of a word).
inline U4 lastOf(U4 w) { return reinterpret_cast<U4>(reinterpret_cast<I4>(w) >> 31); }

// For the four bits of each n (0..15), four lanes: `set` where the bit is
// set, 0 where not.
template <std::uint32_t set>
struct LaneMasks {
    I4 m[16];
    LaneMasks() {
        for (int n = 0; n < 16; ++n)
            for (int l = 0; l < 4; ++l) m[n][l] = static_cast<std::int32_t>((n >> l & 1) ? set : 0u);
    }
};
// The signs of four patterns from their bits, as masks that change the
// sign of a value.
using SignMasks = LaneMasks<0x80000000u>;

// The sums of one data set D[0..N-1] under the 32 patterns whose signs are
// the bits of w[0..N-1]: SR[b] for the pattern of bit b.  Eight groups of
// four patterns side by side.
void sumsOfOne(const float* D, int N, const std::uint32_t* w, float* SR) {
    static const SignMasks masks;
    F4 acc[8] = {};
    for (int I = 0; I < N; ++I) {
        const I4 d = reinterpret_cast<I4>(F4{D[I], D[I], D[I], D[I]});
        const std::uint32_t x = w[I];
#pragma GCC unroll 8
        for (int j = 0; j < 8; ++j) acc[j] += reinterpret_cast<F4>(d ^ masks.m[x >> (4 * j) & 15u]);
    }
    for (int j = 0; j < 8; ++j) storeF4(SR + 4 * j, acc[j]);
}

std::int64_t roundUp(std::int64_t n, std::int64_t m) { return (n + m - 1) / m * m; }

template <class T>
std::unique_ptr<T[]> uninitialised(std::size_t n) {
    return std::make_unique_for_overwrite<T[]>(n);
}

// The signs of a chunk of consecutive patterns: value I (1..N) holds the
// sign it was received with, changed, in pattern `first` + 32g + b (from 0;
// IRAND = that + 2) when bit b of words[g*N + I-1] is set.
struct ChunkSigns {
    std::int64_t first;
    int count;  // patterns
    int place;  // of the first pattern in its wave
    int slot;   // 0 or 1: the wave's place among the two in hand
    const std::uint32_t* words;
};

// The sign patterns of one call of SAMPLE on N values, drawn in chunks on
// the threads of a team and turned into signs.  A set of signs of the N
// values (changed or not) is kept as N bits, value I at bit (I-1) % 32 of
// word (I-1) / 32.
class SignPatterns {
public:
    SignPatterns(int N, int NRAND, const SamplePlan& plan)
        : N_(std::max(N, 0)), bitWords_((N_ + kWord - 1) / kWord),
          T_(std::max<std::int64_t>(std::int64_t{NRAND} - 1, 0)), changed_(static_cast<std::size_t>(bitWords_), 0u) {
        const std::int64_t n = std::max(N_, 1);
        B_ = static_cast<int>(roundUp(plan.chunk > 0 ? std::min(plan.chunk, 1 << 20)
                                                     : std::clamp<std::int64_t>((std::int64_t{1} << 17) / n, 1, 4096),
                                      kWord));
        const std::int64_t chunks = (T_ + B_ - 1) / B_;
        team_ = std::make_unique<Team>(static_cast<int>(std::clamp<std::int64_t>(chunks, 1, threadsFor(plan.threads))));
        // A wave: two chunks for every thread, so that a thread held up by
        // other work on its core leaves its share to the others.
        const std::int64_t W = plan.wave > 0 ? plan.wave : std::int64_t{2} * B_ * team_->size();
        W_ = static_cast<int>(
            std::min(roundUp(std::max<std::int64_t>(W, B_), B_), roundUp(std::max<std::int64_t>(T_, 1), B_)));
        const std::size_t chunksPerWave = static_cast<std::size_t>(W_ / B_);
        for (int k = 0; k < 2; ++k) {
            words_[k] = uninitialised<std::uint32_t>(static_cast<std::size_t>(W_ / kWord) * static_cast<std::size_t>(N_));
            parity_[k] = uninitialised<std::uint32_t>(chunksPerWave * static_cast<std::size_t>(bitWords_));
            start_[k] = uninitialised<std::uint32_t>(chunksPerWave * static_cast<std::size_t>(bitWords_));
        }
    }

    int members() const { return team_->size(); }
    int chunk() const { return B_; }
    int wave() const { return W_; }

    // Draws the patterns from `s` and hands the signs of every chunk to
    // use(chunk, member) on any thread (`member`: the number of the team's
    // member that runs it, 0 .. members()-1); then, on the calling thread,
    // done(slot, first, count) for each wave once all its chunks are used,
    // wave after wave in pattern order.  `s` ends (NRAND-1) x N draws
    // further on.
    void run(RandState& s, const std::function<void(const ChunkSigns&, int)>& use,
             const std::function<void(int, std::int64_t, int)>& done) {
        const RandState start = s;
        const std::int64_t waves = (T_ + W_ - 1) / W_;
        for (std::int64_t step = 0; step <= waves; ++step) {
            // The signs of the previous wave are used while this one is
            // drawn.
            const std::int64_t useWave = step - 1, drawWave = step < waves ? step : -1;
            const int useTasks = useWave >= 0 ? chunksOf(useWave) : 0;
            const int drawTasks = drawWave >= 0 ? chunksOf(drawWave) : 0;
            team_->run(useTasks + drawTasks, [&](int task, int member) {
                if (task < useTasks) {
                    use(signsOf(useWave, task), member);
                } else {
                    drawChunk(start, drawWave, task - useTasks);
                }
            });
            if (drawWave >= 0) carry(drawWave);
            if (useWave >= 0) done(static_cast<int>(useWave % 2), useWave * W_, static_cast<int>(patternsOf(useWave)));
        }
        s = ahead(start, static_cast<std::uint64_t>(T_) * static_cast<std::uint64_t>(N_));
    }

    // Whether value I (1..N) has its sign changed in the last pattern.
    bool changed(int I) const { return changed_[static_cast<std::size_t>((I - 1) / kWord)] >> ((I - 1) % kWord) & 1u; }

private:
    std::int64_t patternsOf(std::int64_t wave) const { return std::min<std::int64_t>(W_, T_ - wave * W_); }
    int chunksOf(std::int64_t wave) const { return static_cast<int>((patternsOf(wave) + B_ - 1) / B_); }
    int patternsOf(std::int64_t wave, int c) const {
        return static_cast<int>(std::min<std::int64_t>(B_, patternsOf(wave) - std::int64_t{c} * B_));
    }
    std::uint32_t* wordsOf(std::int64_t wave, int c) {
        return words_[wave % 2].get() +
               static_cast<std::size_t>(c) * static_cast<std::size_t>(B_ / kWord) * static_cast<std::size_t>(N_);
    }
    // The changes over chunk c of a wave, and the signs before it.
    std::uint32_t* parityOf(std::int64_t wave, int c) {
        return parity_[wave % 2].get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bitWords_);
    }
    std::uint32_t* startOf(std::int64_t wave, int c) {
        return start_[wave % 2].get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bitWords_);
    }

    // The changes of chunk c of a wave, as signs counted from the chunk's
    // start: bit b of word g at value I tells whether value I has changed
    // sign an odd number of times up to pattern 32g + b of the chunk.
    void drawChunk(const RandState& start, std::int64_t wave, int c) {
        const int count = patternsOf(wave, c);
        const int groups = (count + kWord - 1) / kWord;
        const std::size_t n = static_cast<std::size_t>(N_);
        std::uint32_t* w = wordsOf(wave, c);
        std::fill(w, w + static_cast<std::size_t>(groups) * n, 0u);
        const std::uint64_t first = static_cast<std::uint64_t>(wave) * static_cast<std::uint64_t>(W_) +
                                    static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(B_);
        RandState s = ahead(start, first * n);
        for (int b = 0; b < count; ++b) halves(s, w + static_cast<std::size_t>(b / kWord) * n, n, 1u << (b % kWord));
        for (int g = 0; g < groups; ++g) {
            std::uint32_t* cur = w + static_cast<std::size_t>(g) * n;
            const std::uint32_t* prev = g > 0 ? cur - n : nullptr;
            int I = 0;
            for (; I + 4 <= N_; I += 4)
                storeU4(cur + I, runningXor(loadU4(cur + I), prev ? lastOf(loadU4(prev + I)) : U4{}));
            for (; I < N_; ++I) {
                const U4 one = {cur[I], 0, 0, 0}, carry = {prev ? prev[I] : 0u, 0, 0, 0};
                cur[I] = runningXor(one, lastOf(carry))[0];
            }
        }
        // The changes over the whole chunk: bit 31 of the last group (the
        // bits after its last pattern repeat that pattern's).
        const std::uint32_t* last = w + static_cast<std::size_t>(groups - 1) * n;
        std::uint32_t* parity = parityOf(wave, c);
        std::fill(parity, parity + bitWords_, 0u);
        for (int I = 0; I < N_; ++I) parity[I / kWord] |= (last[I] >> 31) << (I % kWord);
    }

    // In pattern order: the signs before each chunk of a wave, from the
    // signs after the chunk before it.
    void carry(std::int64_t wave) {
        for (int c = 0, chunks = chunksOf(wave); c < chunks; ++c) {
            std::uint32_t* before = startOf(wave, c);
            const std::uint32_t* parity = parityOf(wave, c);
            for (int k = 0; k < bitWords_; ++k) {
                before[k] = changed_[static_cast<std::size_t>(k)];
                changed_[static_cast<std::size_t>(k)] ^= parity[k];
            }
        }
    }

    // The signs of chunk c of a wave: the signs counted from the chunk's
    // start become the signs the values hold.
    ChunkSigns signsOf(std::int64_t wave, int c) {
        static const LaneMasks<~0u> nibbles;
        const int count = patternsOf(wave, c);
        const std::size_t n = static_cast<std::size_t>(N_);
        std::uint32_t* w = wordsOf(wave, c);
        const std::uint32_t* before = startOf(wave, c);
        for (int g = 0, groups = (count + kWord - 1) / kWord; g < groups; ++g) {
            std::uint32_t* cur = w + static_cast<std::size_t>(g) * n;
            int I = 0;
            for (; I + 4 <= N_; I += 4)
                storeU4(cur + I, loadU4(cur + I) ^ reinterpret_cast<U4>(nibbles.m[before[I / kWord] >> (I % kWord) & 15u]));
            for (; I < N_; ++I) cur[I] ^= 0u - (before[I / kWord] >> (I % kWord) & 1u);
        }
        return {wave * W_ + std::int64_t{c} * B_, count, c * B_, static_cast<int>(wave % 2), w};
    }

    int N_;
    int bitWords_;    // words of a set of signs
    std::int64_t T_;  // patterns: NRAND - 1
    int B_ = kWord, W_ = kWord;
    std::vector<std::uint32_t> changed_;  // the signs after the patterns carried so far
    std::unique_ptr<Team> team_;
    // Two waves: one drawn while the other is used.  Every element is
    // written before it is read.
    std::unique_ptr<std::uint32_t[]> words_[2], parity_[2], start_[2];
};

// ---------------------------------------------------------------------------
// The retests of the confidence limits: data sets X(I) - DELTA(K) under the
// same sign patterns.  Their sums are not needed to the last bit where they
// lie clearly on one side of the bounds they are compared with.  For every
// pattern one reference sum is formed, of the values r(I) = X(I) - c (c the
// middle shift), with the sum of the signs C; the sum of data set K is then
// R - (DELTA(K) - c) x C up to a rounding error with a strict bound
// (below).  Only the comparisons that the bound leaves open are settled by
// the sum itself, formed as the plain loop forms it.
//
// The bound.  With u = 2**-24 and sums of N terms formed one after
// another, each addition errs by at most u times its result.  Writing x(I)
// for X(I) - DELTA(K) rounded, Mr = sum |r(I)|, MK = sum |x(I)|,
// d = DELTA(K) - c and PR = sum over k of |R_k|, the computed partial sums
// of the reference:
//   |R - exact reference sum|                      <= u PR
//   each x(I) and r(I) is within u |x(I)|, u |r(I)| of X(I) - DELTA(K), X(I) - c
//   sum over k of |exact partial sums of data set K|
//                            <= PR (1 + N u) + |d| N (N+1) / 2 + N u (Mr + MK)
//   |sum of data set K - its exact sum| <= u x that / (1 - N u)
// so that the sum of data set K lies within
//   u (PR (1 + N u) + |d| N (N+1)/2 + N u (Mr + MK)) / (1 - N u) + u (Mr + MK) + u PR
// of R - d C, worked out in double (whose own rounding is covered by a
// further 2**-50 (|R| + |d| N) and a factor 1.0001).  PR is bounded from the
// partial sums at every 8th value: within 8 values a partial sum grows by at
// most the magnitudes added, so PR <= 8 (1 + u)**8 (sum of those partial sums'
// magnitudes + Mr).  The bound holds while nothing overflows: it is used
// only for finite values with Mr and MK below 2**100, and N below 2**18.

constexpr int kEvery = 8;  // partial sums of the reference kept for PR

// The reference sums of 16 patterns (bits 16h .. 16h+15 of w[0..N-1]): R,
// the sum of the magnitudes of every 8th partial sum, and the sum of the
// signs C, each into out[pattern], out[16 + pattern], out[32 + pattern].
void referenceSums(const float* r, int N, const std::uint32_t* w, int h, float* out) {
    static const SignMasks masks;
    const I4 one = reinterpret_cast<I4>(F4{1.0f, 1.0f, 1.0f, 1.0f});
    const I4 magnitude = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX};
    F4 R[4] = {}, Q[4] = {}, C[4] = {};
    for (int I0 = 0; I0 < N; I0 += kEvery) {
        for (int j = 0; j < 4; ++j) Q[j] += reinterpret_cast<F4>(reinterpret_cast<I4>(R[j]) & magnitude);
        for (int I = I0, I1 = std::min(N, I0 + kEvery); I < I1; ++I) {
            const I4 x = reinterpret_cast<I4>(F4{r[I], r[I], r[I], r[I]});
            const std::uint32_t bits = w[I] >> (16 * h);
#pragma GCC unroll 4
            for (int j = 0; j < 4; ++j) {
                const I4 m = masks.m[bits >> (4 * j) & 15u];
                R[j] += reinterpret_cast<F4>(x ^ m);
                C[j] += reinterpret_cast<F4>(one ^ m);
            }
        }
    }
    for (int j = 0; j < 4; ++j) {
        storeF4(out + 4 * j, R[j]);
        storeF4(out + 16 + 4 * j, Q[j]);
        storeF4(out + 32 + 4 * j, C[j]);
    }
}

// The sums, as the plain loop forms them, of up to four (pattern, quad of
// data sets) items: lanes of acc[j] for data sets 4 q(j) .. 4 q(j) + 3
// under the pattern whose signs are bit b(j) % 32 of w[(b(j) / 32) N + I].
struct Item {
    int b, q;
};
void exactSums(const float* X, int N, const float* shifts, const std::uint32_t* w, const Item* items, F4* acc) {
    for (int j = 0; j < 4; ++j) acc[j] = F4{};
    const std::uint32_t* row[4];
    F4 shift[4];
    int bit[4];
    for (int j = 0; j < 4; ++j) {
        row[j] = w + static_cast<std::size_t>(items[j].b / kWord) * static_cast<std::size_t>(N);
        bit[j] = items[j].b % kWord;
        shift[j] = detail::load4(shifts + 4 * items[j].q);
    }
    for (int I = 0; I < N; ++I) {
        const F4 x = {X[I], X[I], X[I], X[I]};
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j) {
            const std::int32_t m = static_cast<std::int32_t>(row[j][I] >> bit[j] << 31);
            // The suite's difference: a zero is +0.
            const F4 v = (x - shift[j]) + F4{};
            acc[j] += reinterpret_cast<F4>(reinterpret_cast<I4>(v) ^ I4{m, m, m, m});
        }
    }
}

// The retests of R data sets X(I) - shift(k) under the patterns of a
// SignPatterns, counted on the threads that use the chunks.
class Retests {
public:
    Retests(Span<Real> X, int N, const std::vector<Real>& shifts, const std::vector<Comparison>& cmp,
            const SignPatterns& patterns)
        : N_(std::max(N, 0)), R_(static_cast<int>(shifts.size())), quads_((R_ + 3) / 4), cmp_(cmp),
          counts_(static_cast<std::size_t>(patterns.members()), std::vector<Counts>(static_cast<std::size_t>(R_))),
          scratch_(static_cast<std::size_t>(patterns.members())) {
        // Scratch for a chunk, made here rather than on the threads.
        const std::size_t B = static_cast<std::size_t>(patterns.chunk());
        for (Scratch& my : scratch_) {
            my.reference.resize(B / kWord * 2 * 48);
            my.open.resize(B * static_cast<std::size_t>(R_));
            my.items.reserve(B * static_cast<std::size_t>(quads_));
        }
        for (int I = 1; I <= N_; ++I) X_.push_back(X(I).f());
        shifts_.assign(static_cast<std::size_t>(4 * quads_), 0.0f);
        for (int k = 0; k < R_; ++k) shifts_[static_cast<std::size_t>(k)] = shifts[static_cast<std::size_t>(k)].f();
        // The reference: the values less the middle shift.
        const Real c = R_ > 0 ? shifts[static_cast<std::size_t>((R_ - 1) / 2)] : Real(0.0f);
        bool finite = std::isfinite(c.f()) && N_ < (1 << 18);
        double Mr = 0.0;
        for (int I = 1; I <= N_; ++I) {
            const Real r = X(I) - c;
            r_.push_back(r.f());
            finite = finite && std::isfinite(r.f());
            Mr += std::fabs(static_cast<double>(r.f()));
        }
        Mr_ = Mr;
        finite = finite && Mr < 0x1p100;
        for (int k = 0; k < R_; ++k) {
            const Real shift = shifts[static_cast<std::size_t>(k)];
            Shift& s = shift_.emplace_back();
            s.d = static_cast<double>(shift.f()) - static_cast<double>(c.f());
            double MK = 0.0;
            bool ok = finite && std::isfinite(shift.f());
            for (int I = 1; ok && I <= N_; ++I) {
                const Real x = X(I) - shift;
                ok = std::isfinite(x.f());
                MK += std::fabs(static_cast<double>(x.f()));
            }
            s.bounded = ok && MK < 0x1p100;
            s.bound = shiftBound(N_, s.d, Mr + MK);
        }
    }

    // The counts of the patterns of one chunk.
    void use(const ChunkSigns& chunk, int member) {
        Scratch& my = scratch_[static_cast<std::size_t>(member)];
        std::vector<Counts>& counts = counts_[static_cast<std::size_t>(member)];
        const int groups = (chunk.count + kWord - 1) / kWord;
        for (int g = 0; g < groups; ++g)
            for (int h = 0; h < 2; ++h)
                referenceSums(r_.data(), N_, chunk.words + static_cast<std::size_t>(g) * static_cast<std::size_t>(N_), h,
                              my.reference.data() + (2 * g + h) * 48);
        // Open comparisons: the items whose sums are needed.
        my.items.clear();
        std::fill_n(my.open.begin(), static_cast<std::size_t>(chunk.count) * static_cast<std::size_t>(R_), 0);
        for (int b = 0; b < chunk.count; ++b) {
            const float* ref = my.reference.data() + (b / 16) * 48 + b % 16;
            const double R = ref[0], C = ref[32], bound = patternBound(R, ref[16]);
            int lastQuad = -1;
            for (int k = 0; k < R_; ++k) {
                const Shift& s = shift_[static_cast<std::size_t>(k)];
                if (s.bounded && settle(k, R - s.d * C, bound + s.bound, counts[static_cast<std::size_t>(k)])) continue;
                my.open[static_cast<std::size_t>(b) * static_cast<std::size_t>(R_) + static_cast<std::size_t>(k)] = 1;
                if (k / 4 != lastQuad) my.items.push_back({b, lastQuad = k / 4});
            }
        }
        // Their sums, four items at a time (the last four filled up with
        // repeats, which count nothing).
        for (std::size_t i = 0; i < my.items.size(); i += 4) {
            Item four[4];
            for (std::size_t j = 0; j < 4; ++j) four[j] = my.items[std::min(i + j, my.items.size() - 1)];
            F4 sums[4];
            exactSums(X_.data(), N_, shifts_.data(), chunk.words, four, sums);
            for (std::size_t j = 0; j < 4 && i + j < my.items.size(); ++j)
                for (int l = 0; l < 4; ++l) {
                    const int k = 4 * four[j].q + l;
                    if (k < R_ && my.open[static_cast<std::size_t>(four[j].b) * static_cast<std::size_t>(R_) +
                                          static_cast<std::size_t>(k)])
                        cmp_[static_cast<std::size_t>(k)].count(Real(sums[j][l]), counts[static_cast<std::size_t>(k)]);
                }
        }
    }

    // The counts of data set k (0..R-1) over every chunk used, the
    // observed data set not included.
    Counts counts(int k) const {
        Counts c;
        for (const std::vector<Counts>& m : counts_) c += m[static_cast<std::size_t>(k)];
        return c;
    }

private:
    struct Shift {
        double d;      // DELTA(K) - c
        double bound;  // the data set's own part of the bound
        bool bounded;  // whether the bound holds
    };

    // How far the sum of data set k can lie from R - d C: the part of the
    // bound that depends on the pattern, from its R and Q, plus a part of
    // the data set's own.
    double patternBound(double R, double Q) const {
        constexpr double u = 0x1p-24;
        const double Nu = N_ * u;
        const double PR = kEvery * (1.0 + 2 * kEvery * u) * (Q * (1.0 + 2 * Nu) + Mr_);
        return 1.0001 * (u * PR * (1.0 + Nu) / (1.0 - Nu) + u * PR + 0x1p-50 * std::fabs(R));
    }
    static double shiftBound(int N, double d, double M) {
        constexpr double u = 0x1p-24;
        const double n = N, Nu = n * u;
        return 1.0001 * (u * (std::fabs(d) * n * (n + 1.0) / 2.0 + Nu * M) / (1.0 - Nu) + u * M + 0x1p-50 * std::fabs(d) * n);
    }

    // Counts the sum of data set k, within `bound` of D, when that settles
    // all three comparisons; false when it leaves one open.
    bool settle(int k, double D, double bound, Counts& c) const {
        const Comparison& cmp = cmp_[static_cast<std::size_t>(k)];
        const double LOW = cmp.LOW.f(), HIGH = cmp.HIGH.f(), FAR = cmp.FAR.f();
        // The sum lies in [D - bound, D + bound], its magnitude in
        // [|D| - bound, |D| + bound].
        const bool le = D + bound < LOW, notLe = D - bound >= LOW;
        const bool ge = D - bound > HIGH, notGe = D + bound <= HIGH;
        const bool far = FAR < 0.0 || std::fabs(D) - bound > FAR, notFar = std::fabs(D) + bound <= FAR;
        if (!(le || notLe) || !(ge || notGe) || !(far || notFar)) return false;
        c.NLE += le;
        c.NGE += ge;
        c.NABS += far;
        return true;
    }

    struct Scratch {
        std::vector<float> reference;
        std::vector<Item> items;
        std::vector<unsigned char> open;
    };

    int N_, R_, quads_;
    std::vector<float> X_, r_;
    std::vector<float> shifts_;  // shift(1..R), then zeros to a whole quad
    double Mr_ = 0.0;
    std::vector<Shift> shift_;
    const std::vector<Comparison>& cmp_;
    std::vector<std::vector<Counts>> counts_;  // per member of the team
    std::vector<Scratch> scratch_;
};

}  // namespace

Real sumOf(Span<Real> D, int N) {
    Real S = 0.0f;
    for (int I = 1; I <= N; ++I) S += D(I);
    return S;
}

Real tolerance(Real ASOBS) { return max(Real(1.0E-5f), Real(1.0E-6f) * ASOBS); }

void countPlain(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP) {
    const Comparison cmp(sumOf(D, N));
    Counts c;
    const int NPOSS = ipow2(N);
    if (ICALL == 1) out.both(kCountHeading, NPOSS);
    for (int ICOUNT = 1; ICOUNT <= NPOSS; ++ICOUNT) {
        cmp.count(sumOf(D, N), c);
        // The next pattern in binary counting order: D(J) changes sign
        // every 2**(J-1) patterns.
        for (int J = 1; J <= N; ++J)
            if (ICOUNT % ipow2(J - 1) == 0) D(J) = -D(J);
        if (ICALL == 1 && listed(ICOUNT, ISKIP)) listRow(ICOUNT, c);
    }
    percentages(c, NPOSS, cmp, PLE, PGE, PABS);
}

void countFast(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP, const EnumPlan& plan) {
    const Comparison cmp(sumOf(D, N));
    const int NPOSS = ipow2(N);
    if (ICALL == 1) out.both(kCountHeading, NPOSS);
    if (NPOSS == 0) {
        percentages(Counts{}, NPOSS, cmp, PLE, PGE, PABS);
        return;
    }

    Enumeration e;
    e.N = N;
    e.L = std::min(N, std::max(plan.chunkBits, 0));
    e.C = 1 << e.L;
    e.keys = {orderKey(cmp.LOW.f()), orderKey(cmp.HIGH.f()), orderKey(cmp.FAR.f())};
    e.listing = ICALL == 1;
    e.ISKIP = ISKIP;
    for (int J = 1; J <= N; ++J) e.value.push_back(D(J).f());
    // Partial sums 0 + D(1) + ... + D(L) for every sign pattern of the low
    // bits, each level adding the next value with both signs.
    e.prefix.assign(static_cast<std::size_t>(e.C), 0.0f);
    for (int k = 0; k < e.L; ++k) {
        const int half = 1 << k;
        for (int m = 0; m < half; ++m) {
            e.prefix[m + half] = e.prefix[m] + -e.value[k];
            e.prefix[m] = e.prefix[m] + e.value[k];
        }
    }

    const int threads = threadsFor(plan.threads);
    const std::int64_t chunks = std::int64_t{1} << (N - e.L);
    // With a listing, the rows of one wave of chunks are held until the wave
    // is done and then written in pattern order.
    std::int64_t perWave = chunks;
    if (e.listing) {
        std::int64_t byRows = std::max<std::int64_t>(plan.rowsPerWave, 1) * ISKIP / e.C;
        perWave = std::min(chunks, std::max<std::int64_t>(byRows, threads));
    }
    std::vector<ChunkResult> results(static_cast<std::size_t>(perWave));
    Counts total;
    for (std::int64_t first = 0; first < chunks; first += perWave) {
        const std::int64_t n = std::min(perWave, chunks - first);
        FirstStop stops;
        onThreads(
            threads, n, e.C,
            [&](std::int64_t k, float* S) { e.chunk(first + k, S, results[static_cast<std::size_t>(k)]); }, stops);
        for (std::int64_t k = 0; k < n; ++k) {
            stops.reach(k);
            const ChunkResult& r = results[static_cast<std::size_t>(k)];
            for (const Row& row : r.rows) {
                Counts c = total;
                c += row.c;
                listRow(row.ICOUNT, c);
            }
            total += r.total;
        }
    }
    percentages(total, NPOSS, cmp, PLE, PGE, PABS);
}

void COUNT(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP) {
    countFast(D, N, PLE, PGE, PABS, ICALL, ISKIP, EnumPlan{});
}

void samplePlain(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP) {
    // The observed data counts once, without a comparison.
    Counts c{1, 1, 1};
    const Comparison cmp(sumOf(D, N));
    if (ICALL == 1) out.both(kSampleHeading);
    // A 64-bit number, so that the loop ends for any NRAND.
    for (std::int64_t IRAND = 2; IRAND <= NRAND; ++IRAND) {
        Real SR = 0.0f;
        for (int I = 1; I <= N; ++I) {
            if (RANDOM() < Real(0.5f)) D(I) = -D(I);
            SR += D(I);
        }
        cmp.count(SR, c);
        if (ICALL == 1 && listed(static_cast<int>(IRAND), ISKIP)) listRow(static_cast<int>(IRAND), c);
    }
    percentages(c, NRAND, cmp, PLE, PGE, PABS);
}

void SAMPLE(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP,
            const SamplePlan& plan) {
    Counts c{1, 1, 1};
    const Comparison cmp(sumOf(D, N));
    if (ICALL == 1) out.both(kSampleHeading);
    SignPatterns patterns(N, NRAND, plan);
    std::vector<float> values;
    for (int I = 1; I <= N; ++I) values.push_back(D(I).f());
    // The sums of two waves: one summed while the other is counted.
    std::vector<float> SR[2];
    for (std::vector<float>& sr : SR) sr.resize(static_cast<std::size_t>(patterns.wave()));
    patterns.run(
        RAND,
        [&](const ChunkSigns& chunk, int) {
            for (int g = 0; g * kWord < chunk.count; ++g)
                sumsOfOne(values.data(), static_cast<int>(values.size()),
                          chunk.words + static_cast<std::size_t>(g) * values.size(),
                          SR[chunk.slot].data() + chunk.place + g * kWord);
        },
        [&](int slot, std::int64_t first, int count) {
            for (int k = 0; k < count; ++k) {
                const int IRAND = static_cast<int>(first + k + 2);
                cmp.count(Real(SR[slot][static_cast<std::size_t>(k)]), c);
                if (ICALL == 1 && listed(IRAND, ISKIP)) listRow(IRAND, c);
            }
        });
    for (int I = 1; I <= N; ++I)
        if (patterns.changed(I)) D(I) = -D(I);
    percentages(c, NRAND, cmp, PLE, PGE, PABS);
}

void sampleRetestsPlain(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                        int NRAND, int ISEED) {
    Real scratch;
    for (int K = 1; K <= NDELTA; ++K) {
        for (int I = 1; I <= NCASE; ++I) X1(I) = X(I) - DELTA(K);
        // Every shift is tested with the same random patterns.
        RAND.seed(ISEED);
        samplePlain(X1, NCASE, NRAND, Q(K, 1), Q(K, 2), scratch, 0, 1);
    }
}

void sampleRetests(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q, int NRAND,
                   int ISEED, const SamplePlan& plan) {
    if (NDELTA < 1) return;
    std::vector<Real> shifts;
    std::vector<Comparison> cmp;
    for (int K = 1; K <= NDELTA; ++K) {
        shifts.push_back(DELTA(K));
        for (int I = 1; I <= NCASE; ++I) X1(I) = X(I) - DELTA(K);
        cmp.emplace_back(sumOf(X1, NCASE));
    }
    SignPatterns patterns(NCASE, NRAND, plan);
    Retests retests(X, NCASE, shifts, cmp, patterns);
    RAND.seed(ISEED);
    patterns.run(
        RAND, [&](const ChunkSigns& chunk, int member) { retests.use(chunk, member); },
        [](int, std::int64_t, int) {});
    Real scratch;
    for (int K = 1; K <= NDELTA; ++K) {
        // The observed data counts once, without a comparison.
        Counts c{1, 1, 1};
        c += retests.counts(K - 1);
        percentages(c, NRAND, cmp[K - 1], Q(K, 1), Q(K, 2), scratch);
    }
    // X1 holds the last data set, in its last pattern.
    for (int I = 1; I <= NCASE; ++I)
        if (patterns.changed(I)) X1(I) = -X1(I);
}

}  // namespace kx
