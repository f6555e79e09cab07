// Complete enumeration and sampling of sign patterns.  Expected values are
// worked out by hand in the comments; the fast enumeration, the sampling on
// all cores and the retests of the confidence limits in one pass are held
// against the pattern-by-pattern loops on data chosen so that the rounding
// of every sum matters.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "count.h"
#include "random.h"
#include "retests.h"
#include "sample.h"

namespace kx {
namespace {

using testing::Capture;

std::vector<Real> reals(std::initializer_list<float> v) { return {v.begin(), v.end()}; }

Span<Real> span(std::vector<Real>& v) { return Span<Real>("D", v.data(), static_cast<int>(v.size())); }

std::uint32_t bits(Real x) { return std::bit_cast<std::uint32_t>(x.f()); }

struct Percentages {
    float PLE, PGE, PABS;
};

using Enumerate = void (*)(Span<Real>, int, Real&, Real&, Real&, int, int);
const Enumerate kBoth[] = {COUNT, countPlain};

Percentages enumerate(Enumerate f, std::vector<Real> D) {
    Real PLE, PGE, PABS;
    f(span(D), static_cast<int>(D.size()), PLE, PGE, PABS, 0, 1);
    return {PLE.f(), PGE.f(), PABS.f()};
}

// ---------------------------------------------------------------------------
// Complete enumeration, on sums worked out by hand.

struct EnumCase {
    const char* what;
    std::vector<Real> D;
    Percentages want;
};

TEST(Count, PercentagesOfHandWorkedSums) {
    const EnumCase cases[] = {
        // Sums 6 4 2 0 0 -2 -4 -6: 8 at most 6, 1 at least 6, 2 as far from 0.
        {"1 2 3", reals({1.0f, 2.0f, 3.0f}), {100.0f, 12.5f, 25.0f}},
        // Sums 0 -2 -4 -6 6 4 2 0: five at most 0, five at least 0, all
        // eight at least as far from zero as 0.
        {"observed sum 0", reals({1.0f, 2.0f, -3.0f}), {62.5f, 62.5f, 100.0f}},
        // Sums -6 ... 6 in the reverse order: the observed sum is the lowest.
        {"-1 -2 -3", reals({-1.0f, -2.0f, -3.0f}), {12.5f, 100.0f, 25.0f}},
        // Sums 300, 100, 100, -100, 100, -100, -100, -300.  The sum equal to
        // the observed one counts although 300 + 1.0E-5 is 300 in single
        // precision (a fixed tolerance would give 87.5, 0 and 0).
        {"large sum", reals({100.0f, 100.0f, 100.0f}), {100.0f, 12.5f, 25.0f}},
        {"large negative sum", reals({-100.0f, -100.0f, -100.0f}), {12.5f, 100.0f, 25.0f}},
        // One pattern, the empty sum 0 against itself.
        {"no values", {}, {100.0f, 100.0f, 100.0f}},
        // Sums 5 and -5.
        {"one value", reals({5.0f}), {100.0f, 50.0f, 100.0f}},
    };
    for (const EnumCase& c : cases) {
        for (Enumerate f : kBoth) {
            SCOPED_TRACE(std::string(c.what) + (f == COUNT ? " (COUNT)" : " (plain loop)"));
            Percentages p = enumerate(f, c.D);
            EXPECT_EQ(p.PLE, c.want.PLE);
            EXPECT_EQ(p.PGE, c.want.PGE);
            EXPECT_EQ(p.PABS, c.want.PABS);
        }
    }
}

TEST(Count, HandsBackTheDataBitForBit) {
    const std::vector<Real> given = reals({1.5f, -0.0f, 0.0f, -2.25f, 1.0E-30f});
    for (Enumerate f : kBoth) {
        std::vector<Real> D = given;
        Real PLE, PGE, PABS;
        f(span(D), 5, PLE, PGE, PABS, 0, 1);
        for (std::size_t k = 0; k < D.size(); ++k) EXPECT_EQ(bits(D[k]), bits(given[k])) << "value " << k + 1;
    }
}

TEST(Count, ListsRunningCountsEverySkipthPattern) {
    // 1 2 3 with ISKIP = 3: rows after patterns 3 and 6 (sums 6 4 2 | 0 0 -2).
    const std::string heading =
        "\r\n Total Number of Possibilities =         8\r\n\r\n"
        " Comparison of Randomization Sums with Observed\r\n"
        "                  <=        >=   2-sided\r\n"
        "     Count      Obs.      Obs.     count\r\n"
        " =======================================\r\n";
    const std::string rows =
        "         3         3         1         1\r\n"
        "         6         6         1         1\r\n";
    for (Enumerate f : kBoth) {
        std::vector<Real> D = reals({1.0f, 2.0f, 3.0f});
        Real PLE, PGE, PABS;
        Capture cap;
        f(span(D), 3, PLE, PGE, PABS, 1, 3);
        EXPECT_EQ(cap.console(), heading + rows);
        EXPECT_EQ(cap.log(), heading + rows);
    }
}

TEST(Count, SilentWithoutThePrintFlag) {
    for (Enumerate f : kBoth) {
        std::vector<Real> D = reals({1.0f, 2.0f, 3.0f});
        Real PLE, PGE, PABS;
        Capture cap;
        f(span(D), 3, PLE, PGE, PABS, 0, 1);
        EXPECT_EQ(cap.console(), "");
        EXPECT_EQ(cap.log(), "");
    }
}

TEST(Count, Tolerance) {
    EXPECT_EQ(tolerance(Real(0.0f)).f(), 1.0E-5f);
    EXPECT_EQ(tolerance(Real(10.0f)).f(), 1.0E-5f);  // a millionth of 10 rounds to 1.0E-5
    EXPECT_EQ(tolerance(Real(300.0f)).f(), 1.0E-6f * 300.0f);
    EXPECT_GT(tolerance(Real(300.0f)).f(), 2.9E-4f);
}

// ---------------------------------------------------------------------------
// The fast enumeration against the pattern-by-pattern loop.

// A small generator for test data (a linear congruential sequence).
struct Lcg {
    std::uint32_t s;
    std::uint32_t next() { return s = s * 1664525u + 1013904223u; }
    float uniform() { return static_cast<float>(next() >> 8) / 16777216.0f; }
};

// Values of very different sizes whose total is close to zero, so that the
// sums near the observed one differ in their last bits with the order of
// the additions.
std::vector<Real> mixedMagnitudes(int n, std::uint32_t seed) {
    Lcg g{seed};
    std::vector<Real> v;
    double total = 0.0;
    static const float scale[] = {1.0E-3f, 0.37f, 12.5f, 977.0f, 31000.0f};
    for (int k = 0; k + 1 < n; ++k) {
        float x = (g.uniform() - 0.5f) * scale[g.next() % 5];
        v.push_back(x);
        total += x;
    }
    if (n > 0) v.push_back(static_cast<float>(-total) + 1.0E-4f);
    return v;
}

constexpr float kInf = std::numeric_limits<float>::infinity();

struct Fixture {
    const char* what;
    std::vector<Real> D;
};

std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    f.push_back({"mixed magnitudes 15", mixedMagnitudes(15, 1)});
    f.push_back({"mixed magnitudes 11", mixedMagnitudes(11, 2)});
    f.push_back({"mixed magnitudes 2", mixedMagnitudes(2, 3)});
    // Whole numbers: many sums equal the observed one exactly.
    f.push_back({"ties", reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2})});
    // A negative observed sum: all three bounds below zero.
    f.push_back({"negative sum", reals({-1.5f, -2.25f, 3.0f, -4.0f, -0.5f, -7.0f, 1.0f, -2.0f, -2.0f, 0.75f, -3.0f})});
    // Zeros of both signs among the values.
    f.push_back({"signed zeros", reals({0.5f, -0.0f, 0.25f, 0.0f, -0.75f, 0.0f, 1.0f, -0.0f, 0.5f})});
    // A large observed sum: the tolerance scales with it.
    f.push_back({"large sum", reals({1000.1f, 999.9f, 1234.5f, 17.25f, 0.001f, 3000.3f, 2.5f, 2.5f, 250.0f})});
    // Sums that overflow to infinity.
    f.push_back({"overflow", reals({3.0E38f, 3.0E38f, 2.0E38f, 1.0f, -2.0E38f, 5.0f})});
    // Infinite values of opposite signs meet in many sums: the 0/0 values
    // that follow must be ordered as in the plain loop.
    f.push_back({"infinite values", reals({2.5f, kInf, -1.0f, kInf, 3.0f})});
    f.push_back({"one value", reals({-7.25f})});
    f.push_back({"no values", {}});
    return f;
}

// What a call of an enumeration or a sampling leaves: its lines, its
// percentages, the data's signs and the random state.
struct Outcome {
    std::string console, log;
    Percentages p;
    std::vector<std::uint32_t> after;
    RandState rand;
};

// Runs test(D, N, PLE, PGE, PABS) from seed 4321.
template <class F>
Outcome outcomeOf(std::vector<Real> D, F test) {
    Outcome r;
    Real PLE, PGE, PABS;
    RAND.seed(4321);
    {
        Capture cap;
        test(span(D), static_cast<int>(D.size()), PLE, PGE, PABS);
        r.console = cap.console();
        r.log = cap.log();
    }
    r.rand = RAND;
    r.p = {PLE.f(), PGE.f(), PABS.f()};
    for (Real x : D) r.after.push_back(bits(x));
    return r;
}

void expectSameOutcome(const Outcome& got, const Outcome& want) {
    EXPECT_EQ(got.console, want.console);
    EXPECT_EQ(got.log, want.log);
    EXPECT_EQ(got.p.PLE, want.p.PLE);
    EXPECT_EQ(got.p.PGE, want.p.PGE);
    EXPECT_EQ(got.p.PABS, want.p.PABS);
    EXPECT_EQ(got.after, want.after);
    EXPECT_EQ(got.rand.word1, want.rand.word1);
    EXPECT_EQ(got.rand.word2, want.rand.word2);
    EXPECT_EQ(got.rand.word3, want.rand.word3);
}

template <class F>
Outcome runEnumeration(std::vector<Real> D, int ICALL, int ISKIP, F enumerateWith) {
    return outcomeOf(std::move(D), [&](Span<Real> d, int N, Real& PLE, Real& PGE, Real& PABS) {
        enumerateWith(d, N, PLE, PGE, PABS, ICALL, ISKIP);
    });
}

TEST(Count, FastEnumerationMatchesThePlainLoop) {
    const EnumPlan plans[] = {
        {},                           // as the program runs it
        {3, 4, 5},                    // many small chunks, a wave every few rows
        {0, 3, 1},                    // one pattern per chunk
        {5, 1, std::int64_t{1} << 20},  // one thread
        {30, 8, 2},                   // one chunk holding everything
    };
    for (const Fixture& fx : fixtures()) {
        for (int ICALL : {1, 0}) {
            for (int ISKIP : {1, 7, 1000}) {
                if (ICALL == 0 && ISKIP != 1) continue;
                if (ICALL == 1 && ISKIP == 1 && fx.D.size() > 12) continue;  // ISKIP 7 lists them often enough
                const Outcome want = runEnumeration(fx.D, ICALL, ISKIP, countPlain);
                for (const EnumPlan& plan : plans) {
                    SCOPED_TRACE(std::string(fx.what) + ", ICALL " + std::to_string(ICALL) + ", ISKIP " +
                                 std::to_string(ISKIP) + ", chunk bits " + std::to_string(plan.chunkBits) +
                                 ", threads " + std::to_string(plan.threads));
                    expectSameOutcome(runEnumeration(fx.D, ICALL, ISKIP, [&](auto&&... a) { countFast(a..., plan); }),
                                      want);
                }
            }
        }
    }
}

// The sum of pattern b (from 0) in index order, or in reverse order.
Real patternSum(const std::vector<Real>& D, std::uint32_t b, bool reverse) {
    Real s = 0.0f;
    const int n = static_cast<int>(D.size());
    for (int k = 0; k < n; ++k) {
        int j = reverse ? n - 1 - k : k;
        s += ((b >> j) & 1u) ? -D[static_cast<std::size_t>(j)] : D[static_cast<std::size_t>(j)];
    }
    return s;
}

TEST(Count, FixturesReachTheEdgesTheyAreMeantFor) {
    // In the mixed data the order of the additions shows in the sums: an
    // enumeration that added in another order would not go unnoticed.
    const std::vector<Real> mixed = mixedMagnitudes(11, 2);
    int differ = 0;
    for (std::uint32_t b = 0; b < (1u << 11); ++b) differ += patternSum(mixed, b, false) != patternSum(mixed, b, true);
    EXPECT_GT(differ, 100);
    // Sums of the large data overflow; the infinite values give 0/0 values.
    const std::vector<Real> big = reals({3.0E38f, 3.0E38f, 2.0E38f, 1.0f, -2.0E38f, 5.0f});
    int inf = 0;
    for (std::uint32_t b = 0; b < (1u << big.size()); ++b) inf += std::isinf(patternSum(big, b, false).f());
    EXPECT_GT(inf, 0);
    const std::vector<Real> infinite = reals({2.5f, kInf, -1.0f, kInf, 3.0f});
    int nan = 0;
    for (std::uint32_t b = 0; b < (1u << infinite.size()); ++b) nan += isNaN(patternSum(infinite, b, false));
    EXPECT_GT(nan, 0);
}

// ---------------------------------------------------------------------------
// Sampling.

const std::string kSampleHeading =
    "\r\n Comparison of Randomized Sums with Observed\r\n"
    "                  <=        >=   2-sided\r\n"
    "      Rand      Obs.      Obs.     count\r\n"
    " =======================================\r\n";

struct SampleCase {
    const char* what;
    std::vector<Real> D;
    int NRAND, seed;
    Percentages want;
    std::vector<Real> after;  // the signs of the last pattern
    std::string rows;         // the listing with ISKIP = 1
};

using Sampling = void (*)(Span<Real>, int, int, Real&, Real&, Real&, int, int);
void sampleAsTheProgramDoes(Span<Real> D, int N, int NRAND, Real& PLE, Real& PGE, Real& PABS, int ICALL, int ISKIP) {
    SAMPLE(D, N, NRAND, PLE, PGE, PABS, ICALL, ISKIP);
}
const Sampling kBothSamplings[] = {sampleAsTheProgramDoes, samplePlain};

TEST(Sample, CountsFromKnownDraws) {
    const SampleCase cases[] = {
        // Seed 1 draws 0.0169, 0.8953, 0.1115: the signs of the first and
        // third values change, so the one random sum is -1 + 2 - 3 = -2
        // against 6: 1+1 at most, 1 at least, 1 as far from zero, of 2.
        {"first pattern of seed 1", reals({1.0f, 2.0f, 3.0f}), 2, 1, {100.0f, 50.0f, 50.0f},
         reals({-1.0f, 2.0f, -3.0f}), "         2         2         1         1\r\n"},
        // No random pattern: no draw, no row, every percentage 100.
        {"NRAND 1", reals({1.0f, 2.0f, 3.0f}), 1, 5, {100.0f, 100.0f, 100.0f}, reals({1.0f, 2.0f, 3.0f}), ""},
        // One value 300 and the same three draws: the sign changes, stays,
        // changes back: sums -300, -300, 300.  The last equals the observed
        // sum and all are as far from zero: 4, 2 and 4 of 4.  (300 - 1.0E-5
        // is 300 in single precision: a fixed tolerance would give 100, 25,
        // 25.)
        {"large observed sum", reals({300.0f}), 4, 1, {100.0f, 50.0f, 100.0f}, reals({300.0f}),
         "         2         2         1         2\r\n"
         "         3         3         1         3\r\n"
         "         4         4         2         4\r\n"},
    };
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.what);
        // (NRAND - 1) x N numbers are drawn.
        RAND.seed(c.seed);
        for (std::size_t k = 0; k < (c.NRAND - 1) * c.D.size(); ++k) RANDOM();
        const RandState drawn = RAND;

        for (Sampling sample : kBothSamplings) {
            SCOPED_TRACE(sample == samplePlain ? "plain loop" : "SAMPLE");
            std::vector<Real> D = c.D;
            RAND.seed(c.seed);
            Real PLE, PGE, PABS;
            Capture cap;
            sample(span(D), static_cast<int>(D.size()), c.NRAND, PLE, PGE, PABS, 1, 1);
            EXPECT_EQ(PLE.f(), c.want.PLE);
            EXPECT_EQ(PGE.f(), c.want.PGE);
            EXPECT_EQ(PABS.f(), c.want.PABS);
            EXPECT_EQ(D, c.after);
            EXPECT_EQ(cap.console(), kSampleHeading + c.rows);
            EXPECT_EQ(cap.log(), kSampleHeading + c.rows);
            EXPECT_EQ(RAND.word1, drawn.word1);
            EXPECT_EQ(RAND.word2, drawn.word2);
            EXPECT_EQ(RAND.word3, drawn.word3);
        }
    }
}

TEST(Sample, SignChangesStartFromThePreviousPattern) {
    // Draw the numbers here and apply them to a copy: a sign changes
    // whenever its draw is below 0.5, counting from the signs left before.
    const std::vector<Real> given = reals({1.0f, -2.0f, 4.0f, 8.0f});
    const int NRAND = 6, N = 4;
    RAND.seed(777);
    std::vector<Real> want = given;
    for (int k = 0; k < (NRAND - 1) * N; ++k)
        if (RANDOM() < Real(0.5f)) want[static_cast<std::size_t>(k % N)] = -want[static_cast<std::size_t>(k % N)];

    for (Sampling sample : kBothSamplings) {
        std::vector<Real> D = given;
        RAND.seed(777);
        Real PLE, PGE, PABS;
        sample(span(D), N, NRAND, PLE, PGE, PABS, 0, 1);
        EXPECT_EQ(D, want);
    }
}

TEST(Sample, SilentWithoutThePrintFlag) {
    for (Sampling sample : kBothSamplings) {
        std::vector<Real> D = reals({1.0f, 2.0f, 3.0f});
        RAND.seed(1);
        Real PLE, PGE, PABS;
        Capture cap;
        sample(span(D), 3, 50, PLE, PGE, PABS, 0, 1);
        EXPECT_EQ(cap.console(), "");
        EXPECT_EQ(cap.log(), "");
    }
}

// ---------------------------------------------------------------------------
// Sampling on all cores, and the retests of the confidence limits in one
// pass, against the plain loops: the same lines, percentages, signs and
// random state for any number of threads and any way of cutting the
// patterns into chunks and waves.

// Plans: as the program runs it; one thread; and few threads with chunks of
// one word of patterns and short waves, so that signs are carried over many
// chunks and waves.
const SamplePlan kSamplePlans[] = {{}, {1}, {2, 32, 64}, {3, 32, 96}, {8, 64, 64}};

// Values near a normal sample, from the small generator.
std::vector<Real> normalish(int n, std::uint32_t seed, float mean, float spread) {
    Lcg g{seed};
    std::vector<Real> v;
    for (int k = 0; k < n; ++k) {
        float x = 0.0f;
        for (int j = 0; j < 4; ++j) x += g.uniform() - 0.5f;
        v.push_back(mean + spread * x);
    }
    return v;
}

constexpr float kHalfTol = 5.0E-6f;  // half the least tolerance, 1.0E-5: exactly its half in binary

std::vector<Fixture> samplingFixtures() {
    std::vector<Fixture> f;
    // 37 values: not a whole number of lanes or of words of patterns.
    f.push_back({"mixed magnitudes 37", mixedMagnitudes(37, 5)});
    f.push_back({"ties", reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 3, 3, 2})});
    // Observed sum 0.5E-5: tolerance 1.0E-5, bounds 1.5E-5 and -0.5E-5, and
    // sums of -0.5E-5 and 1.5E-5 among the patterns: ties at the tolerance.
    f.push_back({"ties at the tolerance", reals({kHalfTol, kHalfTol, -kHalfTol, 0.0f, kHalfTol, -kHalfTol})});
    f.push_back({"signed zeros", reals({0.5f, -0.0f, 0.25f, 0.0f, -0.75f, 0.0f, 1.0f, -0.0f, 0.5f})});
    f.push_back({"large sum", reals({1000.1f, 999.9f, 1234.5f, 17.25f, 0.001f, 3000.3f, 2.5f, 2.5f, 250.0f})});
    f.push_back({"overflow", reals({3.0E38f, 3.0E38f, 2.0E38f, 1.0f, -2.0E38f, 5.0f})});
    f.push_back({"infinite values", reals({2.5f, kInf, -1.0f, kInf, 3.0f})});
    f.push_back({"not a number", reals({1.5f, std::numeric_limits<float>::quiet_NaN(), -2.0f})});
    f.push_back({"one value", reals({-7.25f})});
    f.push_back({"no values", {}});
    // The most values the program tests, less one.
    f.push_back({"4999 values", normalish(4999, 11, 0.05f, 2.0f)});
    return f;
}

template <class F>
Outcome runSampling(std::vector<Real> D, int NRAND, int ISKIP, F sample) {
    return outcomeOf(std::move(D), [&](Span<Real> d, int N, Real& PLE, Real& PGE, Real& PABS) {
        sample(d, N, NRAND, PLE, PGE, PABS, 1, ISKIP);
    });
}

TEST(Sample, OnAllCoresAsThePlainLoop) {
    for (const Fixture& fx : samplingFixtures()) {
        const bool large = fx.D.size() > 100;
        for (int NRAND : {1, 2, 33, 300}) {
            if (large && NRAND == 33) continue;
            // Every pattern listed, or every 7th.
            for (int ISKIP : {1, 7}) {
                const Outcome want = runSampling(fx.D, NRAND, ISKIP, samplePlain);
                for (const SamplePlan& plan : kSamplePlans) {
                    SCOPED_TRACE(std::string(fx.what) + ", NRAND " + std::to_string(NRAND) + ", ISKIP " +
                                 std::to_string(ISKIP) + ", threads " + std::to_string(plan.threads) + ", chunk " +
                                 std::to_string(plan.chunk) + ", wave " + std::to_string(plan.wave));
                    expectSameOutcome(runSampling(fx.D, NRAND, ISKIP, [&](auto&&... a) { SAMPLE(a..., plan); }), want);
                }
            }
        }
    }
}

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

template <class F>
RetestOutcome runRetests(const RetestCase& rc, int NDELTA, int NRAND, F retest) {
    std::vector<Real> X = rc.X, X1(rc.X.size() + 1), DELTA(static_cast<std::size_t>(NDELTA));
    const int N = static_cast<int>(X.size());
    for (int K = 1; K <= NDELTA; ++K) DELTA[static_cast<std::size_t>(K - 1)] = Real(rc.first) + Real(rc.step) * real(K - 1);
    Mat<Real> Q("Q", 36, 2);
    RAND.seed(1);
    retest(Span<Real>("X", X.data(), N), Span<Real>("X1", X1.data(), N + 1),
           N, Span<Real>("DELTA", DELTA.data(), NDELTA), NDELTA, Q, NRAND, 2468);
    RetestOutcome r;
    r.rand = RAND;
    for (int K = 1; K <= NDELTA; ++K) {
        r.Q.push_back(bits(Q(K, 1)));
        r.Q.push_back(bits(Q(K, 2)));
    }
    for (int I = 0; I < N; ++I) r.X1.push_back(bits(X1[static_cast<std::size_t>(I)]));
    return r;
}

TEST(SampleRetests, OnePassGivesEachRetestOfThePlainLoop) {
    for (const RetestCase& rc : retestCases()) {
        const bool large = rc.X.size() > 1000;
        // One shift, a few (not a whole quad), and the 36 of the limits.
        for (int NDELTA : {1, 5, 36}) {
            for (int NRAND : {1, 2, 70}) {
                if (large && NRAND != 70) continue;
                const RetestOutcome want = runRetests(rc, NDELTA, NRAND, sampleRetestsPlain);
                for (const SamplePlan& plan : kSamplePlans) {
                    SCOPED_TRACE(std::string(rc.what) + ", " + std::to_string(NDELTA) + " shifts, NRAND " +
                                 std::to_string(NRAND) + ", threads " + std::to_string(plan.threads) + ", chunk " +
                                 std::to_string(plan.chunk));
                    const RetestOutcome got =
                        runRetests(rc, NDELTA, NRAND, [&](auto&&... a) { sampleRetests(a..., plan); });
                    EXPECT_EQ(got.Q, want.Q);
                    EXPECT_EQ(got.X1, want.X1);
                    EXPECT_EQ(got.rand.word1, want.rand.word1);
                    EXPECT_EQ(got.rand.word2, want.rand.word2);
                    EXPECT_EQ(got.rand.word3, want.rand.word3);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kx
