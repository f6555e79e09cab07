#include "count.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "io.h"
#include "settings.h"
#include "threads.h"
#include "threads.h"

namespace kx {

namespace {

constexpr const char* kCountHeading =
    "(/,' Total Number of Possibilities =',I10,2/,"
    "' Comparison of Randomization Sums with Observed',/,"
    "'                  <=        >=   2-sided',/,"
    "'     Count      Obs.      Obs.     count',/,"
    "' =======================================')";

// The enumeration in chunks.  Pattern b (counting from 0; ICOUNT = b + 1)
// has the sign of D(J) changed exactly when bit J-1 of b is set.  A chunk is
// 2**L consecutive patterns that share the bits from L up: every sum of the
// chunk starts with one of the 2**L partial sums over D(1..L), formed once
// by the same additions in the same order, and goes on with the same signed
// values D(L+1..N) added one after another.  So every sum is bit for bit the
// sum formed afresh, only shared where the additions are the same.  (Plain
// float additions serve: a sum that starts at +0 never becomes -0.)

// Additions that pay for a thread of their own.
constexpr std::int64_t kAdditionsPerThread = std::int64_t{1} << 24;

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

}  // namespace

void lowSums(const std::vector<float>& D, int L, std::vector<float>& S) {
    // Each level adds the next value with both signs.
    S.assign(std::size_t{1} << L, 0.0f);
    for (int k = 0; k < L; ++k) {
        const std::size_t half = std::size_t{1} << k;
        for (std::size_t m = 0; m < half; ++m) {
            S[m + half] = S[m] + -D[static_cast<std::size_t>(k)];
            S[m] = S[m] + D[static_cast<std::size_t>(k)];
        }
    }
}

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
    lowSums(e.value, e.L, e.prefix);

    const std::int64_t chunks = std::int64_t{1} << (N - e.L);
    // Each pattern takes N - L additions and three comparisons.
    const int threads = threadsPaid(plan.threads, (std::int64_t{1} << N) * (N - e.L + 3), kAdditionsPerThread, chunks);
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

}  // namespace kx
