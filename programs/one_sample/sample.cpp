#include "sample.h"

#include <algorithm>
#include <cstring>

#include "io.h"
#include "lanes.h"
#include "settings.h"
#include "threads.h"

namespace kx {

namespace {

constexpr const char* kSampleHeading =
    "(/,' Comparison of Randomized Sums with Observed',/,"
    "'                  <=        >=   2-sided',/,"
    "'      Rand      Obs.      Obs.     count',/,"
    "' =======================================')";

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

// Draws that pay for a thread of their own, draws of a chunk, and the sign
// words of a wave.
constexpr std::int64_t kDrawsPerThread = std::int64_t{1} << 22;
constexpr std::int64_t kChunkDraws = std::int64_t{1} << 17;
constexpr std::int64_t kWaveWords = std::int64_t{1} << 16;

// Draws made together where the values are few.
constexpr std::size_t kDrawsTogether = 1024;

// What counting a sampled pattern costs beside its draws, in draws.
constexpr std::int64_t kPatternCost = 25;

std::int64_t roundUp(std::int64_t n, std::int64_t m) { return (n + m - 1) / m * m; }

template <class T>
std::unique_ptr<T[]> uninitialised(std::size_t n) {
    return std::make_unique_for_overwrite<T[]>(n);
}

}  // namespace

SignPatterns::SignPatterns(int N, int NRAND, const SamplePlan& plan, std::int64_t perPattern)
    : N_(std::max(N, 0)), bitWords_((N_ + kWord - 1) / kWord),
      T_(std::max<std::int64_t>(std::int64_t{NRAND} - 1, 0)), changed_(static_cast<std::size_t>(bitWords_), 0u) {
    const std::int64_t n = std::max(N_, 1);
    // A chunk: about kChunkDraws draws' worth of work, so that a thread
    // held up by other work on its core holds up little.
    B_ = static_cast<int>(roundUp(plan.chunk > 0 ? std::min(plan.chunk, 1 << 20)
                                                 : std::clamp<std::int64_t>(kChunkDraws / (n + perPattern), 1, 4096),
                                  kWord));
    const std::int64_t chunks = (T_ + B_ - 1) / B_;
    team_ = std::make_unique<Team>(threadsPaid(plan.threads, T_ * (N_ + perPattern), kDrawsPerThread, chunks));
    // The waves for the members of the team; where the memory for them
    // cannot be had, for one member.
    team_->madeForMembers([&](int members) { makeWaves(members, plan.wave); });
}

void SignPatterns::makeWaves(int members, int wave) {
    for (int k = 0; k < 2; ++k) {
        words_[k].reset();
        parity_[k].reset();
        start_[k].reset();
    }
    const std::int64_t n = std::max(N_, 1);
    // A wave: two chunks for every thread, so that a thread held up by
    // other work on its core leaves its share to the others; with more than
    // one thread, as many more as kWaveWords of signs hold, since every
    // wave waits for all the threads.  (Memory is not made larger than
    // that: its first use costs time of its own.)
    std::int64_t W = std::int64_t{2} * B_ * members;
    if (wave > 0) {
        W = wave;
    } else if (members > 1) {
        W = std::max(W, kWaveWords * kWord / n);
    }
    W_ = static_cast<int>(
        std::min(roundUp(std::max<std::int64_t>(W, B_), B_), roundUp(std::max<std::int64_t>(T_, 1), B_)));
    const std::size_t chunksPerWave = static_cast<std::size_t>(W_ / B_);
    for (int k = 0; k < 2; ++k) {
        words_[k] = uninitialised<std::uint32_t>(static_cast<std::size_t>(W_ / kWord) * static_cast<std::size_t>(N_));
        parity_[k] = uninitialised<std::uint32_t>(chunksPerWave * static_cast<std::size_t>(bitWords_));
        start_[k] = uninitialised<std::uint32_t>(chunksPerWave * static_cast<std::size_t>(bitWords_));
    }
}

void SignPatterns::run(RandState& s, const std::function<void(const ChunkSigns&, int)>& use,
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

std::uint32_t* SignPatterns::wordsOf(std::int64_t wave, int c) {
    return words_[wave % 2].get() +
           static_cast<std::size_t>(c) * static_cast<std::size_t>(B_ / kWord) * static_cast<std::size_t>(N_);
}

std::uint32_t* SignPatterns::parityOf(std::int64_t wave, int c) {
    return parity_[wave % 2].get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bitWords_);
}

std::uint32_t* SignPatterns::startOf(std::int64_t wave, int c) {
    return start_[wave % 2].get() + static_cast<std::size_t>(c) * static_cast<std::size_t>(bitWords_);
}

// The changes of chunk c of a wave, as signs counted from the chunk's
// start: bit b of word g at value I tells whether value I has changed
// sign an odd number of times up to pattern 32g + b of the chunk.
void SignPatterns::drawChunk(const RandState& start, std::int64_t wave, int c) {
    const int count = patternsOf(wave, c);
    const int groups = (count + kWord - 1) / kWord;
    const std::size_t n = static_cast<std::size_t>(N_);
    std::uint32_t* w = wordsOf(wave, c);
    std::fill(w, w + static_cast<std::size_t>(groups) * n, 0u);
    const std::uint64_t first = static_cast<std::uint64_t>(wave) * static_cast<std::uint64_t>(W_) +
                                static_cast<std::uint64_t>(c) * static_cast<std::uint64_t>(B_);
    RandState s = ahead(start, first * n);
    // With few values, the draws of several patterns at once (each call
    // has a cost of its own), then bit b of a sign word from pattern b's
    // draw; with many, each pattern's draws straight into the sign words.
    const int together =
        static_cast<int>(std::clamp<std::size_t>(kDrawsTogether / std::max<std::size_t>(n, 1), 1, kWord));
    std::vector<std::uint32_t> below(together > 1 ? static_cast<std::size_t>(together) * n : 0);
    for (int b0 = 0; b0 < count; b0 += together) {
        if (together == 1) {
            halves(s, w + static_cast<std::size_t>(b0 / kWord) * n, n, 1u << (b0 % kWord));
            continue;
        }
        const int patterns = std::min(together, count - b0);
        std::fill(below.begin(), below.end(), 0u);
        halves(s, below.data(), static_cast<std::size_t>(patterns) * n, 1u);
        for (int b = b0; b < b0 + patterns; ++b) {
            const std::uint32_t* drawn = below.data() + static_cast<std::size_t>(b - b0) * n;
            std::uint32_t* cur = w + static_cast<std::size_t>(b / kWord) * n;
            const int bit = b % kWord;
            for (std::size_t I = 0; I < n; ++I) cur[I] |= drawn[I] << bit;
        }
    }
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
void SignPatterns::carry(std::int64_t wave) {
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
ChunkSigns SignPatterns::signsOf(std::int64_t wave, int c) {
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
    const Comparison cmp(sumOf(D, N));
    if (ICALL == 1) out.both(kSampleHeading);
    SignPatterns patterns(N, NRAND, plan, kPatternCost);
    std::vector<float> values;
    for (int I = 1; I <= N; ++I) values.push_back(D(I).f());
    // Each chunk is summed and counted where it is used: its counts, and
    // those up to each pattern that is listed, counted from the chunk's
    // start.  The chunks of two waves are kept: one used while the other is
    // listed.
    struct Row {
        int IRAND;
        Counts c;
    };
    struct ChunkCounts {
        Counts total;
        std::vector<Row> rows;
    };
    const std::size_t B = static_cast<std::size_t>(patterns.chunk());
    std::vector<ChunkCounts> chunks[2];
    for (std::vector<ChunkCounts>& wave : chunks) wave.resize(static_cast<std::size_t>(patterns.wave()) / B);
    std::vector<std::vector<float>> SR(static_cast<std::size_t>(patterns.members()), std::vector<float>(B));
    // The observed data counts once, without a comparison.
    Counts c{1, 1, 1};
    patterns.run(
        RAND,
        [&](const ChunkSigns& chunk, int member) {
            float* sr = SR[static_cast<std::size_t>(member)].data();
            for (int g = 0; g * kWord < chunk.count; ++g)
                sumsOfOne(values.data(), static_cast<int>(values.size()),
                          chunk.words + static_cast<std::size_t>(g) * values.size(), sr + g * kWord);
            ChunkCounts& r = chunks[chunk.slot][static_cast<std::size_t>(chunk.place) / B];
            r.total = {};
            r.rows.clear();
            for (int k = 0; k < chunk.count; ++k) {
                cmp.count(Real(sr[k]), r.total);
                const int IRAND = static_cast<int>(chunk.first + k + 2);
                if (ICALL == 1 && listed(IRAND, ISKIP)) r.rows.push_back({IRAND, r.total});
            }
        },
        [&](int slot, std::int64_t, int count) {
            for (std::size_t k = 0; k * B < static_cast<std::size_t>(count); ++k) {
                const ChunkCounts& r = chunks[slot][k];
                for (const Row& row : r.rows) {
                    Counts at = c;
                    at += row.c;
                    listRow(row.IRAND, at);
                }
                c += r.total;
            }
        });
    for (int I = 1; I <= N; ++I)
        if (patterns.changed(I)) D(I) = -D(I);
    percentages(c, NRAND, cmp, PLE, PGE, PABS);
}

}  // namespace kx
