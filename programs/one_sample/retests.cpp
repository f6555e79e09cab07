#include "retests.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lanes.h"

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
        percentages(c, NRAND, Q(K, 1), Q(K, 2), scratch);
    }
    // X1 holds the last data set, in its last pattern.
    for (int I = 1; I <= NCASE; ++I)
        if (patterns.changed(I)) X1(I) = -X1(I);
}

}  // namespace kx