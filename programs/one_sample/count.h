// The sign randomization test of a sum by complete enumeration: the observed
// sum of N values against the sums of all 2**N sign patterns (COUNT).  It
// returns the percentages of sums at most, at least, and at least as far
// from zero as the observed sum.  With ICALL = 1 it lists running counts
// for every ISKIP-th pattern; with ICALL = 0 it writes nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "array.h"
#include "counts.h"
#include "real.h"

namespace kx {

// Complete enumeration of the 2**N sign patterns of D(1..N), N at most 30.
// D is handed back as it was received.
void COUNT(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

// How the enumeration is split up: patterns go in chunks of 2**chunkBits
// consecutive ones over `threads` threads; with a listing, at most about
// `rowsPerWave` rows are held before they are written.
struct EnumPlan {
    int chunkBits = 14;
    int threads = 0;  // 0: as many as the work pays for, at most one per core
    std::int64_t rowsPerWave = std::int64_t{1} << 20;
};

// COUNT with a chosen plan; every plan gives the same counts and listing.
void countFast(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP, const EnumPlan& plan);

// COUNT done pattern by pattern: each sum formed afresh from D after the
// sign changes of the previous pattern.  The reference for countFast.
void countPlain(Span<Real> D, int N, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP);

// 2**N as an integer power, the number of sign patterns: 0 for a negative N.
inline int ipow2(int N) { return N < 0 ? 0 : 1 << N; }

// The sums 0 + D(1) + ... + D(L) in index order, each D(J) with its sign
// changed where bit J-1 of the pattern is set, for the 2**L patterns of the
// first L values: S[m] for pattern m.  S keeps its storage from call to
// call.
void lowSums(const std::vector<float>& D, int L, std::vector<float>& S);

}  // namespace kx
