// The sign randomization test of a sum by sampling: the observed sum of N
// values against the sums of NRAND - 1 random sign patterns (SAMPLE), each
// changing the signs that the previous one left.  It returns the
// percentages of sums at most, at least, and at least as far from zero as
// the observed sum.  With ICALL = 1 it lists running counts for every
// ISKIP-th randomization; with ICALL = 0 it writes nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "array.h"
#include "counts.h"
#include "lanes.h"
#include "random.h"
#include "real.h"
#include "threads.h"

namespace kx {

// How the sampled sign patterns are spread over threads: patterns go in
// chunks of `chunk` consecutive ones (rounded up to a multiple of 32), and
// about `wave` patterns are drawn and summed before their counts are taken.
struct SamplePlan {
    int threads = 0;  // 0: as many as the work pays for, at most one per core
    int chunk = 0;    // 0: from the number of values
    int wave = 0;     // 0: from the chunks, the threads and the values
};

// NRAND - 1 random sign patterns; D is left in the last pattern.  Draws N
// numbers per pattern from RANDOM, and leaves RAND (NRAND - 1) x N draws
// further on.  The patterns are drawn and summed on several threads (`plan`
// says how) and counted and listed in their order; samplePlain makes them
// one after the other and gives the same counts, lines, signs and state.
void SAMPLE(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP,
            const SamplePlan& plan = {});
void samplePlain(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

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
    // `perPattern`: what the use of a pattern costs beside its draws, in
    // draws, for the number of threads that the work pays for.
    SignPatterns(int N, int NRAND, const SamplePlan& plan, std::int64_t perPattern);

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
             const std::function<void(int, std::int64_t, int)>& done);

    // Whether value I (1..N) has its sign changed in the last pattern.
    bool changed(int I) const { return changed_[static_cast<std::size_t>((I - 1) / kWord)] >> ((I - 1) % kWord) & 1u; }

private:
    std::int64_t patternsOf(std::int64_t wave) const { return std::min<std::int64_t>(W_, T_ - wave * W_); }
    int chunksOf(std::int64_t wave) const { return static_cast<int>((patternsOf(wave) + B_ - 1) / B_); }
    int patternsOf(std::int64_t wave, int c) const {
        return static_cast<int>(std::min<std::int64_t>(B_, patternsOf(wave) - std::int64_t{c} * B_));
    }
    std::uint32_t* wordsOf(std::int64_t wave, int c);
    // The changes over chunk c of a wave, and the signs before it.
    std::uint32_t* parityOf(std::int64_t wave, int c);
    std::uint32_t* startOf(std::int64_t wave, int c);

    // The two waves' memory, for `members` members (`wave`: the plan's).
    void makeWaves(int members, int wave);
    void drawChunk(const RandState& start, std::int64_t wave, int c);
    void carry(std::int64_t wave);
    ChunkSigns signsOf(std::int64_t wave, int c);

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

}  // namespace kx
