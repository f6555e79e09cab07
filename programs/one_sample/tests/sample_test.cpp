// Sampling of sign patterns.  Expected values are worked out by hand in the
// comments from known draws; the sampling on several threads is held
// against the plain loop on data chosen so that the rounding of every sum
// matters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures.h"
#include "random.h"
#include "sample.h"

namespace kx {
namespace {

using namespace fixtures;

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

// The observed sum of inf, 1, -inf is not a number: its levels are not
// numbers either, whatever the number of randomizations (counts from 1 would
// read as 100/NRAND).
TEST(Sample, ASumThatIsNotANumberHasNoLevels) {
    for (Sampling sample : kBothSamplings) {
        for (int NRAND : {1, 40}) {
            SCOPED_TRACE(std::string(sample == samplePlain ? "plain loop" : "SAMPLE") + ", NRAND " +
                         std::to_string(NRAND));
            std::vector<Real> D = reals({kInf, 1.0f, -kInf});
            RAND.seed(5);
            Real PLE, PGE, PABS;
            sample(span(D), 3, NRAND, PLE, PGE, PABS, 0, 1);
            EXPECT_TRUE(isNaN(PLE));
            EXPECT_TRUE(isNaN(PGE));
            EXPECT_TRUE(isNaN(PABS));
        }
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
// Sampling on several threads against the plain loop: the same lines,
// percentages, signs and random state for any number of threads and any
// way of cutting the patterns into chunks and waves.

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

}  // namespace
}  // namespace kx
