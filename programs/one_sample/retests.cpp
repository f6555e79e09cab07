#include "retests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "count.h"
#include "lanes.h"
#include "threads.h"
#include "threads.h"

namespace kx {

namespace {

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

// What settling a pattern's comparisons for one data set costs, in draws.
constexpr std::int64_t kRetestCost = 10;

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

// ---------------------------------------------------------------------------
// The retests by complete enumeration.  F(b) is the sum of data set K under
// pattern b, formed in index order from +0 as COUNT forms it; each count
// asks how many F(b) lie below a bound T.  Write x(I) for X(I) - DELTA(K)
// rounded, M = sum |x(I)|, s(I) = -1 where bit I-1 of b is set and +1
// elsewhere, C(b) = sum s(I) and G(b) = sum s(I) X(I), exactly.  With
// u = 2**-24:
//   |F(b) - sum s(I) x(I)| <= (N-1) u / (1 - (N-1) u) M   (N terms added one
//                                                           after another)
//   |x(I) - (X(I) - DELTA(K))| <= u |x(I)|                 (one rounding)
// so that F(b) lies within beta = ((N-1) u / (1 - (N-1) u) + u) M of
// G(b) - DELTA(K) C(b).  (A sum or difference of REALs that falls among the
// subnormal numbers is exact, so the relative bounds hold there too.)
//
// The retests use two of the three counts: sums below LOW, and sums above
// HIGH, which is every pattern but those at most HIGH (LOW and HIGH being
// the observed sum plus and less its tolerance, so HIGH < LOW).
//
// G(b) is the G of the first L values (the low bits of b) plus the G of the
// other H = N - L values (the high bits), and C(b) likewise.  The two halves
// are enumerated once for all data sets: 2**L and 2**H sums, in double,
// grouped by the number of signs changed (which fixes their C) and sorted
// within each group.  For a data set, each pair of groups has one
// DELTA(K) C; as the high half's sum rises, two pointers move down the low
// half's sums: to the last that puts G - DELTA(K) C below HIGH - beta, and
// to the last that keeps it at most LOW + beta.  The pairs below the first
// have F(b) < HIGH whatever the rounding, those above the second
// F(b) > LOW; only the pairs between are formed as COUNT forms them: the
// sum over the first L values (lowSums), then the others added one by one.
// The rounding of the double sums and of the pointers' bounds is covered
// by a further 2**-44 of the magnitudes involved.  The bound holds for
// finite values while nothing overflows (M and the sum of |X(I)| below
// 2**100); other data sets are enumerated by COUNT, and so is a data set
// whose sums lie in such ties with its bounds that more than a few of them
// are left open.

// The sums of the sign patterns of the values X[first .. first+count-1] (the
// pattern's bit j changing the sign of X[first+j]), in double, grouped by
// the number of signs changed and ascending within a group.
struct Half {
    std::vector<double> sum;
    std::vector<std::uint32_t> pattern;
    std::vector<int> start;  // group p (p signs changed): start[p] .. start[p+1]-1

    Half(const std::vector<float>& X, int first, int count) {
        const std::size_t n = std::size_t{1} << count;
        std::vector<double> s(n, 0.0);
        for (int k = 0; k < count; ++k) {
            const std::size_t half = std::size_t{1} << k;
            const double x = X[static_cast<std::size_t>(first + k)];
            for (std::size_t m = 0; m < half; ++m) {
                s[m + half] = s[m] - x;
                s[m] = s[m] + x;
            }
        }
        start.assign(static_cast<std::size_t>(count) + 2, 0);
        for (std::size_t m = 0; m < n; ++m) ++start[static_cast<std::size_t>(std::popcount(m)) + 1];
        for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];
        std::vector<int> at(start.begin(), start.end() - 1);
        pattern.resize(n);
        for (std::size_t m = 0; m < n; ++m) {
            int& next = at[static_cast<std::size_t>(std::popcount(m))];
            pattern[static_cast<std::size_t>(next++)] = static_cast<std::uint32_t>(m);
        }
        for (std::size_t p = 0; p + 1 < start.size(); ++p)
            std::sort(pattern.begin() + start[p], pattern.begin() + start[p + 1],
                      [&s](std::uint32_t a, std::uint32_t b) { return s[a] < s[b]; });
        sum.resize(n);
        for (std::size_t i = 0; i < n; ++i) sum[i] = s[pattern[i]];
    }

    int groups() const { return static_cast<int>(start.size()) - 1; }
};

// From this many values up the halves beat enumerating every data set.
constexpr int kFewestForHalves = 12;

// Steps of the pointers that pay for a thread of their own.
constexpr std::int64_t kPointerStepsPerThread = std::int64_t{1} << 19;

// Threads for the retests of NDELTA data sets of N values by halves.
int retestThreads(int asked, int N, int NDELTA) {
    const int L = N / 2, H = N - L;
    const std::int64_t steps =
        (std::int64_t{H} + 1) * (std::int64_t{1} << L) + (std::int64_t{L} + 2) * (std::int64_t{1} << H);
    return threadsPaid(asked, NDELTA * steps, kPointerStepsPerThread, NDELTA);
}

// The retests of data sets X less a shift, for finite values X whose sum of
// magnitudes SX lies below 2**100, the first L in the low half.
class EnumeratedRetests {
public:
    EnumeratedRetests(const std::vector<float>& X, double SX, int L)
        : N_(static_cast<int>(X.size())), L_(L), low_(X, 0, L), high_(X, L, N_ - L), SX_(SX) {}

    // Pairs of a group of the low half and a high half's pattern whose low
    // sums from..to-1 (in the group's order) leave the comparison open.
    struct Open {
        std::uint32_t high;
        int group, from, to;
    };

    // What a thread keeps from one data set to the next.
    struct Scratch {
        std::vector<float> P;  // the sums over the first L values
        std::vector<Open> open;
    };

    // The counts over all patterns of the data set x (X less DELTA) with
    // the comparisons `cmp`; false, and nothing counted, where the data set
    // is to be enumerated by COUNT instead: values not bounded, or more than
    // `mostFormed` sums left open.
    bool counts(const std::vector<float>& x, float DELTA, const Comparison& cmp, std::int64_t mostFormed,
                Scratch& my, Counts& c) const {
        if (!std::isfinite(DELTA)) return false;
        double M = 0.0;
        for (float v : x) {
            if (!std::isfinite(v)) return false;
            M += std::fabs(static_cast<double>(v));
        }
        if (M >= 0x1p100) return false;
        constexpr double u = 0x1p-24;
        const double n1 = std::max(N_ - 1, 0);
        const double beta = (n1 * u / (1.0 - n1 * u) + u) * M;
        lowSums(x, L_, my.P);
        const std::optional<Below> below = countBelow(x, DELTA, beta, M, cmp.LOW, cmp.HIGH, mostFormed, my);
        if (!below) return false;
        const std::int64_t NPOSS = std::int64_t{1} << N_;
        // The count as far from zero is not used by the retests.
        c = {static_cast<int>(below->low), static_cast<int>(NPOSS - below->high), 0};
        return true;
    }

private:
    struct Below {
        std::int64_t low = 0;   // sums below LOW
        std::int64_t high = 0;  // sums at most HIGH
    };

    // The number of patterns with F < LOW and with F <= HIGH (HIGH below
    // LOW), or none when more than mostFormed sums are left open.
    std::optional<Below> countBelow(const std::vector<float>& x, double DELTA, double beta, double M, Real LOW,
                                    Real HIGH, std::int64_t mostFormed, Scratch& my) const {
        const double low = LOW.f(), high = HIGH.f();
        const double magnitudes = std::fabs(low) + std::fabs(high) + std::fabs(DELTA) * N_ + SX_ + M + 2.0 * beta;
        const double margin = beta * (1.0 + 0x1p-20) + 0x1p-44 * magnitudes;
        Below count;
        std::int64_t formed = 0;
        my.open.clear();
        for (int pl = 0; pl < low_.groups(); ++pl) {
            const double* a = low_.sum.data() + low_.start[static_cast<std::size_t>(pl)];
            const int na = low_.start[static_cast<std::size_t>(pl) + 1] - low_.start[static_cast<std::size_t>(pl)];
            for (int ph = 0; ph < high_.groups(); ++ph) {
                const int first = high_.start[static_cast<std::size_t>(ph)];
                const double* b = high_.sum.data() + first;
                const int nb = high_.start[static_cast<std::size_t>(ph) + 1] - first;
                const double DC = DELTA * (N_ - 2 * (pl + ph));
                const double under = (high + DC) - margin, over = (low + DC) + margin;
                if (a[na - 1] + b[nb - 1] < under) {
                    count.low += std::int64_t{na} * nb;
                    count.high += std::int64_t{na} * nb;
                    continue;
                }
                if (a[0] + b[0] > over) continue;
                int p1 = na, p2 = na;
                for (int j = 0; j < nb; ++j) {
                    const double cut1 = under - b[j], cut2 = over - b[j];
                    while (p1 > 0 && a[p1 - 1] >= cut1) --p1;
                    while (p2 > 0 && a[p2 - 1] > cut2) --p2;
                    count.low += p1;
                    count.high += p1;
                    if (p2 > p1) {
                        formed += p2 - p1;
                        if (formed > mostFormed) return std::nullopt;
                        my.open.push_back({high_.pattern[static_cast<std::size_t>(first + j)], pl, p1, p2});
                    }
                }
            }
        }
        // The open sums as COUNT forms them.
        const int H = N_ - L_;
        float y[32];
        for (const Open& o : my.open) {
            for (int j = 0; j < H; ++j) {
                const float v = x[static_cast<std::size_t>(L_ + j)];
                y[j] = (o.high >> j & 1u) ? -v : v;
            }
            const std::uint32_t* lo = low_.pattern.data() + low_.start[static_cast<std::size_t>(o.group)];
            for (int i = o.from; i < o.to; ++i) {
                float F = my.P[lo[i]];
                for (int j = 0; j < H; ++j) F = F + y[j];
                count.low += Real(F) < LOW;
                count.high += Real(F) <= HIGH;
            }
        }
        return count;
    }

    int N_, L_;
    Half low_, high_;
    double SX_;  // sum of |X(I)|
};

}  // namespace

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
    // Each pattern is set against every data set.
    SignPatterns patterns(NCASE, NRAND, plan, kRetestCost * (NDELTA + 10));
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

void countRetestsPlain(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q) {
    Real scratch;
    for (int K = 1; K <= NDELTA; ++K) {
        for (int I = 1; I <= NCASE; ++I) X1(I) = X(I) - DELTA(K);
        COUNT(X1, NCASE, Q(K, 1), Q(K, 2), scratch, 0, 1);
    }
}

void countRetests(Span<Real> X, Span<Real> X1, int NCASE, Span<Real> DELTA, int NDELTA, Mat<Real>& Q,
                  const CountRetestPlan& plan) {
    const int N = NCASE;
    const bool halves = plan.way == CountRetestPlan::Way::Halves ||
                        (plan.way == CountRetestPlan::Way::Chosen && N >= kFewestForHalves);
    std::vector<float> values;
    double SX = 0.0;
    bool bounded = true;
    for (int I = 1; I <= N; ++I) {
        values.push_back(X(I).f());
        bounded = bounded && std::isfinite(values.back());
        SX += std::fabs(static_cast<double>(values.back()));
    }
    if (NDELTA < 1 || !halves || !bounded || !(SX < 0x1p100)) {
        countRetestsPlain(X, X1, NCASE, DELTA, NDELTA, Q);
        return;
    }
    const EnumeratedRetests retests(values, SX, N / 2);
    const std::int64_t NPOSS = std::int64_t{1} << N;
    const std::int64_t mostFormed = plan.mostFormed >= 0 ? plan.mostFormed : NPOSS / 16;

    // Data set K's counts, or that it is to be enumerated by COUNT.
    struct Result {
        Counts c;
        Real SOBS = 0.0f;  // the observed sum of data set K
        bool counted = false;
    };
    std::vector<Result> results(static_cast<std::size_t>(NDELTA));
    onThreads(
        retestThreads(plan.threads, N, NDELTA), NDELTA, [] { return EnumeratedRetests::Scratch{}; },
        [&](std::int64_t k, EnumeratedRetests::Scratch& my) {
            const int K = static_cast<int>(k) + 1;
            std::vector<Real> x1;
            for (int I = 1; I <= N; ++I) x1.push_back(X(I) - DELTA(K));
            const Comparison cmp(sumOf(Span<Real>("X1", x1.data(), N), N));
            std::vector<float> x;
            for (Real v : x1) x.push_back(v.f());
            Result& r = results[static_cast<std::size_t>(k)];
            r.SOBS = cmp.SOBS;
            r.counted = retests.counts(x, DELTA(K).f(), cmp, mostFormed, my, r.c);
        });
    Real scratch;
    for (int K = 1; K <= NDELTA; ++K) {
        const Result& r = results[static_cast<std::size_t>(K - 1)];
        if (r.counted) {
            percentages(r.c, static_cast<int>(NPOSS), Comparison(r.SOBS), Q(K, 1), Q(K, 2), scratch);
        } else {
            for (int I = 1; I <= N; ++I) X1(I) = X(I) - DELTA(K);
            COUNT(X1, N, Q(K, 1), Q(K, 2), scratch, 0, 1);
        }
    }
    // X1 holds the last data set, as COUNT hands it back.
    for (int I = 1; I <= N; ++I) X1(I) = X(I) - DELTA(NDELTA);
}

}  // namespace kx
