// The retests of the confidence limits, in one pass over the sign patterns,
// held against the retests one after the other on data chosen so that the
// rounding of the sums matters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"
#include "random.h"
#include "retests.h"

namespace kx {
namespace {

using namespace fixtures;

// ---------------------------------------------------------------------------
// By sampling.

struct RetestCase {
    const char* what;
    std::vector<Real> X;
    float first, step;  // DELTA(K) = first + step x (K - 1)
};

std::vector<RetestCase> retestCases() {
    std::vector<RetestCase> c;
    // Most comparisons are settled from the reference sum and its bound.
    c.push_back({"normal sample", normalish(301, 3, 0.2f, 3.0f), -0.35f, 0.02f});
    // A large mean: every value far from the shifts' start.
    c.push_back({"large mean", normalish(150, 4, 5000.0f, 1.0f), 4999.8f, 0.011f});
    // Whole numbers and whole shifts: many sums equal the observed ones,
    // so comparisons are left open and settled by the sums themselves.
    c.push_back({"whole numbers", reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2, 0, 1, 5, 5}), 1.0f, 1.0f});
    c.push_back({"ties at the tolerance", reals({kHalfTol, kHalfTol, -kHalfTol, 0.0f, kHalfTol, -kHalfTol}), 0.0f,
                 kHalfTol});
    // Mixed magnitudes: partial sums far larger than the sums.
    c.push_back({"mixed magnitudes", mixedMagnitudes(45, 9), -30.0f, 1.7f});
    // Two large values of opposite signs around many small ones: the
    // partial sums are large, so the rounding of the sums is as large as
    // the spread of the small values, and many sums fall on either side of
    // the observed ones by their rounding alone.
    {
        std::vector<Real> v = {30000.0f};
        Lcg g{17};
        for (int k = 0; k < 200; ++k) v.push_back((g.uniform() - 0.5f) * 0.008f);
        v.push_back(-30000.0f);
        c.push_back({"rounding as large as the spread", v, -0.002f, 0.0001f});
    }
    // Shifts equal to values give zeros, which change sign with the rest.
    c.push_back({"signed zeros", reals({0.5f, -0.0f, 0.25f, 0.0f, -0.75f, 0.0f, 1.0f, -0.0f, 0.5f}), -0.5f, 0.25f});
    // An infinite value: no bound, every sum formed.
    c.push_back({"infinite value", reals({2.5f, kInf, -1.0f, 4.0f, 3.0f}), -1.0f, 0.5f});
    c.push_back({"one value", reals({-7.25f}), -8.0f, 0.5f});
    c.push_back({"4999 values", normalish(4999, 12, 0.05f, 2.0f), -0.05f, 0.006f});
    return c;
}

struct RetestOutcome {
    std::vector<std::uint32_t> Q, X1;
    RandState rand;
};

// Runs retest(X, X1, N, DELTA, NDELTA, Q) with the shifts of the case, RAND
// seeded with 1 beforehand.
template <class F>
RetestOutcome runRetests(const RetestCase& rc, int NDELTA, F retest) {
    std::vector<Real> X = rc.X, X1(rc.X.size() + 1), DELTA(static_cast<std::size_t>(NDELTA));
    const int N = static_cast<int>(X.size());
    for (int K = 1; K <= NDELTA; ++K) DELTA[static_cast<std::size_t>(K - 1)] = Real(rc.first) + Real(rc.step) * real(K - 1);
    Mat<Real> Q("Q", 36, 2);
    RAND.seed(1);
    retest(Span<Real>("X", X.data(), N), Span<Real>("X1", X1.data(), N + 1), N,
           Span<Real>("DELTA", DELTA.data(), NDELTA), NDELTA, Q);
    RetestOutcome r;
    r.rand = RAND;
    for (int K = 1; K <= NDELTA; ++K) {
        r.Q.push_back(bits(Q(K, 1)));
        r.Q.push_back(bits(Q(K, 2)));
    }
    for (int I = 0; I < N; ++I) r.X1.push_back(bits(X1[static_cast<std::size_t>(I)]));
    return r;
}

void expectSameRetests(const RetestOutcome& got, const RetestOutcome& want) {
    EXPECT_EQ(got.Q, want.Q);
    EXPECT_EQ(got.X1, want.X1);
    EXPECT_EQ(got.rand.word1, want.rand.word1);
    EXPECT_EQ(got.rand.word2, want.rand.word2);
    EXPECT_EQ(got.rand.word3, want.rand.word3);
}

TEST(SampleRetests, OnePassGivesEachRetestOfThePlainLoop) {
    for (const RetestCase& rc : retestCases()) {
        const bool large = rc.X.size() > 1000;
        // One shift, a few (not a whole quad), and the 36 of the limits.
        for (int NDELTA : {1, 5, 36}) {
            for (int NRAND : {1, 2, 70}) {
                if (large && NRAND != 70) continue;
                const RetestOutcome want = runRetests(rc, NDELTA, [&](auto&&... a) {
                    sampleRetestsPlain(a..., NRAND, 2468);
                });
                for (const SamplePlan& plan : kSamplePlans) {
                    SCOPED_TRACE(std::string(rc.what) + ", " + std::to_string(NDELTA) + " shifts, NRAND " +
                                 std::to_string(NRAND) + ", threads " + std::to_string(plan.threads) + ", chunk " +
                                 std::to_string(plan.chunk));
                    expectSameRetests(
                        runRetests(rc, NDELTA, [&](auto&&... a) { sampleRetests(a..., NRAND, 2468, plan); }), want);
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------
// By complete enumeration.

TEST(CountRetests, PercentagesOfHandWorkedSums) {
    // 1 2 3 less -1, 0, 1, 2 and 3.  Less 1: 0 1 2, sums 3 3 1 1 -1 -1 -3 -3,
    // two at least 3.  Less 2: -1 0 1, sums 0 2 0 2 -2 0 -2 0 (a zero of
    // either sign changes nothing), six at most and six at least 0.  Less 3:
    // -2 -1 0, sums -3 1 -1 3 twice, two at most -3.
    const RetestCase rc{"1 2 3", reals({1.0f, 2.0f, 3.0f}), -1.0f, 1.0f};
    const float want[5][2] = {{100.0f, 12.5f}, {100.0f, 12.5f}, {100.0f, 25.0f}, {75.0f, 75.0f}, {25.0f, 100.0f}};
    CountRetestPlan halves;
    halves.way = CountRetestPlan::Way::Halves;
    for (int fast : {1, 0}) {
        SCOPED_TRACE(fast ? "halves" : "plain");
        std::vector<Real> X = rc.X, X1(3), DELTA(5);
        for (int K = 1; K <= 5; ++K)
            DELTA[static_cast<std::size_t>(K - 1)] = Real(rc.first) + Real(rc.step) * real(K - 1);
        Mat<Real> Q("Q", 36, 2);
        Span<Real> x("X", X.data(), 3), x1("X1", X1.data(), 3), delta("DELTA", DELTA.data(), 5);
        if (fast) {
            countRetests(x, x1, 3, delta, 5, Q, halves);
        } else {
            countRetestsPlain(x, x1, 3, delta, 5, Q);
        }
        for (int K = 1; K <= 5; ++K) {
            EXPECT_EQ(Q(K, 1).f(), want[K - 1][0]) << "row " << K;
            EXPECT_EQ(Q(K, 2).f(), want[K - 1][1]) << "row " << K;
        }
        // The last data set, 1 2 3 less 3, as COUNT hands it back.
        EXPECT_EQ(X1, reals({-2.0f, -1.0f, 0.0f}));
    }
}

// Two values of opposite signs around small ones, with partial sums much
// larger than the sums: the rounding of a sum is as large as the spread of
// the small values, so that many sums lie on the other side of a bound
// than their exact value.
std::vector<Real> roundingAsLargeAsTheSpread(int small, std::uint32_t seed) {
    std::vector<Real> v = {3000.0f};
    Lcg g{seed};
    for (int k = 0; k < small; ++k) v.push_back((g.uniform() - 0.5f) * 0.004f);
    v.push_back(-3000.0f);
    return v;
}

// 2048, then values of just over half the spacing of the numbers above
// 2048, then -2048: every addition of a small value rounds the same way,
// so that the sums err by nearly half the bound the halves rely on.
std::vector<Real> roundingAllOneWay(int small) {
    std::vector<Real> v = {2048.0f};
    for (int k = 0; k < small; ++k) v.push_back(0x1p-13f + 0x1p-22f);
    v.push_back(-2048.0f);
    return v;
}

std::vector<RetestCase> countRetestCases() {
    std::vector<RetestCase> c;
    // Whole numbers and shifts of a half: many sums tie with the observed
    // ones, so comparisons are left open and settled by the sums
    // themselves (and, with few sums left open allowed, by COUNT).
    c.push_back({"whole numbers", reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2, 0, 1, 5, 5}), 1.0f, 0.5f});
    c.push_back({"ties at the tolerance", reals({kHalfTol, kHalfTol, -kHalfTol, 0.0f, kHalfTol, -kHalfTol}), 0.0f,
                 kHalfTol});
    c.push_back({"rounding as large as the spread", roundingAsLargeAsTheSpread(14, 17), -0.0005f, 0.00003f});
    // Shifts too small to change the rounding.
    c.push_back({"rounding all one way", roundingAllOneWay(17), 0.0f, 0x1p-25f});
    c.push_back({"mixed magnitudes", mixedMagnitudes(18, 9), -30.0f, 1.7f});
    // Values near the tolerance: whether a sum counts turns on it.
    c.push_back({"values near the tolerance", normalish(14, 21, 1.0E-6f, 8.0E-6f), -2.0E-6f, 2.5E-7f});
    // Subnormal values: every sum within the tolerance of every other.
    c.push_back({"subnormal values", normalish(13, 22, 1.0E-39f, 4.0E-39f), -1.0E-39f, 1.0E-40f});
    // Large values: the tolerance grows with the observed sum.
    c.push_back({"large values", normalish(15, 23, 1.0E6f, 3.0f), 999998.0f, 0.125f});
    // Huge values: beyond the bound's range, and sums that overflow.
    c.push_back({"huge values", reals({3.0E38f, -2.0E38f, 1.0E37f, 5.0f, 2.5E38f, -1.0E30f, 7.0f, 1.0f, 3.0E38f, -2.0f,
                                       4.0f, 6.0f}),
                 -1.0E37f, 4.0E36f});
    c.push_back({"signed zeros", reals({0.5f, -0.0f, 0.25f, 0.0f, -0.75f, 0.0f, 1.0f, -0.0f, 0.5f, 0.0f, -0.25f, 0.0f}),
                 -0.5f, 0.25f});
    // All values equal to every shift: each data set all zeros.
    c.push_back({"all values the shift", reals({5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}), 5.0f, 0.0f});
    c.push_back({"infinite value", reals({2.5f, kInf, -1.0f, 4.0f, 3.0f, 1.0f, 2.0f, -3.0f, 0.5f, 1.5f, 2.5f, 1.0f}),
                 -1.0f, 0.5f});
    c.push_back({"not a number", reals({1.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f, 1.0f, 0.25f, 3.0f,
                                        -1.0f, 2.0f, 0.5f, 1.0f, 2.0f, -0.5f}),
                 -1.0f, 0.5f});
    c.push_back({"no values", {}, -1.0f, 0.5f});
    c.push_back({"one value", reals({-7.25f}), -8.0f, 0.5f});
    c.push_back({"two values", reals({1.5f, -0.25f}), -1.0f, 0.125f});
    // The most values complete enumeration takes, and one fewer: shifts
    // near the middle and the tails of the sums' spread.
    c.push_back({"29 values", normalish(29, 24, 0.3f, 2.0f), 0.05f, 0.5f});
    c.push_back({"30 values", normalish(30, 25, 0.3f, 2.0f), -0.45f, 0.6f});
    return c;
}

CountRetestPlan halvesPlan(int threads, std::int64_t mostFormed) {
    CountRetestPlan plan;
    plan.way = CountRetestPlan::Way::Halves;
    plan.threads = threads;
    plan.mostFormed = mostFormed;
    return plan;
}

TEST(CountRetests, OnePassGivesEachRetestOfThePlainLoop) {
    // As the program does them; by halves on one to eight threads; every
    // sum left open formed; any sum left open handed to COUNT.
    const CountRetestPlan plans[] = {
        {},
        halvesPlan(0, -1),
        halvesPlan(1, -1),
        halvesPlan(2, -1),
        halvesPlan(3, -1),
        halvesPlan(8, -1),
        halvesPlan(3, std::int64_t{1} << 40),
        halvesPlan(2, 0),
    };
    for (const RetestCase& rc : countRetestCases()) {
        const bool large = rc.X.size() > 20;
        // One shift, a few, and the 36 of the limits.
        for (int NDELTA : {1, 5, 36}) {
            if (large && NDELTA != 5) continue;
            const int shifts = large ? 2 : NDELTA;
            const RetestOutcome want = runRetests(rc, shifts, countRetestsPlain);
            for (const CountRetestPlan& plan : plans) {
                // With 29 or 30 values a sum left open would take COUNT over
                // all their patterns.
                if (large && plan.mostFormed == 0) continue;
                SCOPED_TRACE(std::string(rc.what) + ", " + std::to_string(shifts) + " shifts, way " +
                             std::to_string(static_cast<int>(plan.way)) + ", threads " + std::to_string(plan.threads) +
                             ", most formed " + std::to_string(plan.mostFormed));
                expectSameRetests(runRetests(rc, shifts, [&](auto&&... a) { countRetests(a..., plan); }), want);
            }
        }
    }
}

// The sum of pattern b (from 0) in index order, and its exact value.
float patternSum(const std::vector<float>& x, std::uint32_t b) {
    float s = 0.0f;
    for (std::size_t j = 0; j < x.size(); ++j) s = s + ((b >> j & 1u) ? -x[j] : x[j]);
    return s;
}
double exactSum(const std::vector<float>& x, std::uint32_t b) {
    double s = 0.0;  // exact: a few floats of close exponents
    for (std::size_t j = 0; j < x.size(); ++j) s += (b >> j & 1u) ? -static_cast<double>(x[j]) : x[j];
    return s;
}

TEST(CountRetests, FixturesReachTheEdgesTheyAreMeantFor) {
    // Sums whose rounding puts them on the other side of the observed sum
    // than their exact value: counting from exact sums would go wrong.
    std::vector<float> x;
    for (Real v : roundingAsLargeAsTheSpread(14, 17)) x.push_back((v - Real(-0.0005f)).f());
    const float SOBS = patternSum(x, 0);
    int across = 0;
    for (std::uint32_t b = 0; b < (1u << x.size()); ++b)
        across += (patternSum(x, b) <= SOBS) != (exactSum(x, b) <= static_cast<double>(SOBS));
    EXPECT_GT(across, 10);
    // Sums that err by nearly half the bound: (N-1) u M with u = 2**-24.
    std::vector<float> one;
    for (Real v : roundingAllOneWay(17)) one.push_back(v.f());
    double M = 0.0;
    for (float v : one) M += std::fabs(v);
    EXPECT_GT(static_cast<double>(patternSum(one, 0)) - exactSum(one, 0), 0.4 * 18 * 0x1p-24 * M);
    // Whole numbers less a half: sums equal to the observed one in many
    // patterns.
    std::vector<float> w;
    for (float v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2, 0, 1, 5, 5}) w.push_back(v - 3.5f);
    const float WOBS = patternSum(w, 0);
    int ties = 0;
    for (std::uint32_t b = 0; b < (1u << w.size()); ++b) ties += patternSum(w, b) == WOBS;
    EXPECT_GT(ties, 100);
}

}  // namespace
}  // namespace kx
