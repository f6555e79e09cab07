// Unit tests of the two-sample randomization test, silent form (ICALL = 0);
// the printed form is covered by the transcript cases.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <cstdio>
#include <vector>

#include "capture.h"
#include "expect_stop.h"
#include "io.h"
#include "rand2s.h"
#include "random.h"

namespace {

using namespace kx;
using kx2samp::RAND2S;
using kx2samp::ShufflePlan;
using kx::testing::captured;

struct Samples {
    Vec<Real> X{"X", 5000};
    Vec<int> IG{"IG", 5000};
    Vec<Real> P{"P", 3};
    int NCASE = 0;
    Samples(std::vector<float> values, std::vector<int> groups) : NCASE(static_cast<int>(values.size())) {
        for (int I = 1; I <= NCASE; ++I) {
            X(I) = values[I - 1];
            IG(I) = groups[I - 1];
        }
    }
    void run(int NRAND, int seed) {
        RAND.seed(seed);
        RAND2S(IG, X, NCASE, NRAND, P, 0, 1);
    }
};

// Two cases, one in each sample, values 3 and 1 (centred 1 and -1, so the
// observed difference is 2).  Each reallocation is one draw: the first three
// draws from seed 1 are 0.0169 (below 0.5: exchange), 0.8953 (keep) and
// 0.1115 (exchange), so the differences are -2, -2 and then 2 again, because
// every reallocation shuffles the previous one.  Counts 4, 2, 4 of 4.
TEST(RAND2S, ReallocationsContinueFromThePreviousOrder) {
    Samples s({3.0f, 1.0f}, {1, 2});
    s.run(4, 1);
    EXPECT_EQ(s.P(1).f(), 100.0f);
    EXPECT_EQ(s.P(2).f(), 50.0f);
    EXPECT_EQ(s.P(3).f(), 100.0f);
}

// A call draws (NRAND - 1) x (NCASE - 1) numbers and no more.
TEST(RAND2S, DrawsNcaseMinusOneNumbersPerReallocation) {
    struct Row {
        int NCASE, NRAND;
    };
    for (Row r : {Row{5, 7}, Row{2, 10}, Row{6, 1}}) {
        std::vector<float> values;
        std::vector<int> groups;
        for (int I = 1; I <= r.NCASE; ++I) {
            values.push_back(static_cast<float>(I));
            groups.push_back(I % 2 + 1);
        }
        Samples s(values, groups);
        s.run(r.NRAND, 4321);
        RandState after = RAND;
        RAND.seed(4321);
        for (int k = 0; k < (r.NRAND - 1) * (r.NCASE - 1); ++k) RANDOM();
        EXPECT_EQ(after.word1, RAND.word1) << r.NCASE << " cases, " << r.NRAND << " randomizations";
        EXPECT_EQ(after.word2, RAND.word2);
        EXPECT_EQ(after.word3, RAND.word3);
    }
}

// Values all equal give difference 0 in every reallocation, which counts on
// all three sides.
TEST(RAND2S, EqualValuesCountEverywhere) {
    Samples s({100.0f, 100.0f, 100.0f, 100.0f, 100.0f}, {1, 2, 1, 2, 2});
    s.run(50, 7);
    for (int J = 1; J <= 3; ++J) EXPECT_EQ(s.P(J).f(), 100.0f) << J;
}

// Values 1 and the next REAL above 1: the differences lie 1.2E-7 apart,
// below the least tolerance 1.0E-6, so every difference counts as equal to
// the observed one.  A tolerance relative to the observed difference alone
// (1.2E-13) would not count them.
TEST(RAND2S, DifferencesWithinOneMillionthAreEqual) {
    const float up = std::nextafter(1.0f, 2.0f);
    Samples s({1.0f, 1.0f, up, up}, {1, 1, 2, 2});
    s.run(40, 11);
    for (int J = 1; J <= 3; ++J) EXPECT_EQ(s.P(J).f(), 100.0f) << J;
}

// Values 2E6, 0 | 0.5, 0: the observed difference is 999999.75, so the
// tolerance is 0.99999975 and the reallocation {2E6, 0.5} | {0, 0}, with
// difference 1000000.25, counts as at most the observed one.  With seed 3
// and 50 data sets it arises 5 times, and 24 of the 49 reallocations give a
// positive difference (independent computation in single precision,
// tests/reference/kx2samp_ref.py).  Without the relative tolerance the first
// percentage would be 90.
TEST(RAND2S, ToleranceGrowsWithTheObservedDifference) {
    Samples s({2.0E6f, 0.0f, 0.5f, 0.0f}, {1, 1, 2, 2});
    s.run(50, 3);
    EXPECT_EQ(s.P(1).f(), 100.0f);
    EXPECT_EQ(s.P(2).f(), 50.0f);
    EXPECT_EQ(s.P(3).f(), 100.0f);
}

// The silent form writes nothing and does not pause.
// Values whose sum passes the largest REAL: the grand mean is inf, every
// centred value -inf, and the observed difference -inf/2 - (-inf/2) is not
// a number.  Its three levels are not numbers either, on the plain loop
// and spread over threads (a count from 1 would read as 100/NRAND).
TEST(RAND2S, ADifferenceThatIsNotANumberHasNoLevels) {
    Samples s({3.0E38f, 3.0E38f, 3.0E38f, 3.0E38f}, {1, 1, 2, 2});
    for (int NRAND : {1, 20}) {
        s.run(NRAND, 7);
        for (int J = 1; J <= 3; ++J) EXPECT_TRUE(isNaN(s.P(J))) << "P(" << J << "), NRAND " << NRAND;
        RAND.seed(7);
        kx2samp::rand2sPlain(s.IG, s.X, s.NCASE, NRAND, s.P, 0, 1);
        for (int J = 1; J <= 3; ++J) EXPECT_TRUE(isNaN(s.P(J))) << "plain P(" << J << "), NRAND " << NRAND;
    }
    // Printed in the level's own field.
    RAND.seed(7);
    const std::string printed = captured([&] { RAND2S(s.IG, s.X, s.NCASE, 20, s.P, 1, 1000); }).console;
    EXPECT_NE(printed.find("   Less than or equal to observed =   -nan%\r\n"
                           "   Greater than or equal to observed =   -nan%\r\n"
                           "   As far as or further from zero than observed =   -nan%\r\n"),
              std::string::npos)
        << printed;
}

TEST(RAND2S, SilentCallWritesNothing) {
    std::FILE* console = std::tmpfile();
    std::FILE* log = std::tmpfile();
    consoleOut().flush();
    consoleOut().attach(console);
    runLog().attach(log);
    Samples s({1.0f, 2.0f, 3.0f, 4.0f}, {1, 1, 2, 2});
    s.run(30, 5);
    consoleOut().flush();
    runLog().flush();
    consoleOut().attach(stdout);
    runLog().attach(nullptr);
    EXPECT_EQ(std::ftell(console), 0L);
    EXPECT_EQ(std::ftell(log), 0L);
    std::fclose(console);
    std::fclose(log);
}

// The values and sample numbers are left as they were.
TEST(RAND2S, LeavesItsArgumentsUnchanged) {
    Samples s({5.0f, -1.5f, 2.25f, 8.0f, 0.0f}, {2, 1, 1, 2, 1});
    s.run(25, 9);
    const float values[] = {5.0f, -1.5f, 2.25f, 8.0f, 0.0f};
    const int groups[] = {2, 1, 1, 2, 1};
    for (int I = 1; I <= 5; ++I) {
        EXPECT_EQ(s.X(I).f(), values[I - 1]);
        EXPECT_EQ(s.IG(I), groups[I - 1]);
    }
}

// ---------------------------------------------------------------------------
// The reallocations spread over threads against the plain loop: the same
// lines, percentages and random state, for many data sets and ways of
// cutting the work.

std::uint32_t bits(Real r) { return std::bit_cast<std::uint32_t>(r.f()); }

// Data sets that stress the sums and the counts.
struct DataSet {
    const char* name;
    std::vector<float> values;
    std::vector<int> groups;
};

std::vector<DataSet> dataSets() {
    const float inf = std::numeric_limits<float>::infinity();
    unsigned seed = 99;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    std::vector<DataSet> sets;
    sets.push_back({"two cases", {3.0f, 1.0f}, {1, 2}});
    DataSet ties{"ties", {}, {}}, zeros{"signed zeros", {}, {}}, one{"one case in sample 1", {}, {}};
    DataSet two{"two cases in sample 2", {}, {}}, blocks{"blocks of 2500", {}, {}}, odd{"4999 scattered", {}, {}};
    for (int I = 0; I < 40; ++I) {
        ties.values.push_back(static_cast<float>(next() >> 8 & 3u));
        ties.groups.push_back(static_cast<int>(next() >> 12 & 1u) + 1);
    }
    for (int I = 0; I < 30; ++I) {
        const unsigned r = next() >> 8;
        zeros.values.push_back(r % 3 == 0 ? -0.0f : r % 3 == 1 ? 0.0f : (r & 8u ? 1.0f : -1.0f));
        zeros.groups.push_back(I % 2 + 1);
    }
    for (int I = 0; I < 25; ++I) {
        one.values.push_back(static_cast<float>(next() >> 8 & 1023u) * 0.01f);
        one.groups.push_back(I == 17 ? 1 : 2);
        two.values.push_back(static_cast<float>(next() >> 8 & 1023u) * -0.03f);
        two.groups.push_back(I == 3 || I == 20 ? 2 : 1);
    }
    for (int I = 0; I < 5000; ++I) {
        blocks.values.push_back(10.0f + static_cast<float>(next() >> 8 & 65535u) * 1.0e-4f);
        blocks.groups.push_back(I < 2500 ? 1 : 2);
    }
    for (int I = 0; I < 4999; ++I) {
        odd.values.push_back(static_cast<float>(static_cast<int>(next() >> 8 & 4095u) - 2048) * 0.5f);
        odd.groups.push_back(static_cast<int>(next() >> 16 & 1u) + 1);
    }
    sets.push_back(ties);
    sets.push_back(zeros);
    sets.push_back(one);
    sets.push_back(two);
    sets.push_back(blocks);
    sets.push_back(odd);
    sets.push_back({"infinity", {1.0f, inf, 2.0f, 3.0f, -1.0f, 0.5f}, {1, 2, 1, 2, 2, 1}});
    sets.push_back({"both infinities", {-inf, 1.0f, inf, 2.0f, 4.0f}, {2, 1, 1, 2, 2}});
    return sets;
}

const ShufflePlan kPlans[] = {{1, 0, 0}, {2, 1, 1}, {3, 7, 3}, {8, 5, 0}, {8, 0, 1}};

TEST(RAND2S, SpreadOverThreadsGivesThePlainLinesAndCounts) {
    for (const DataSet& d : dataSets()) {
        Samples s(d.values, d.groups);
        for (int NRAND : {1, 2, 37, 150}) {
            // Every row listed on the small sets, every tenth on the large.
            const int ISKIP = s.NCASE > 100 ? 10 : 1;
            RandState plainAfter;
            Vec<Real> plainP("P", 3);
            RAND.seed(5);
            const auto plain = captured([&] { kx2samp::rand2sPlain(s.IG, s.X, s.NCASE, NRAND, plainP, 1, ISKIP); });
            plainAfter = RAND;
            for (const ShufflePlan& plan : kPlans) {
                const std::string where = std::string(d.name) + ", NRAND " + std::to_string(NRAND) + ", threads " +
                                          std::to_string(plan.threads) + ", wave " + std::to_string(plan.wave);
                RAND.seed(5);
                const auto fast = captured([&] { RAND2S(s.IG, s.X, s.NCASE, NRAND, s.P, 1, ISKIP, plan); });
                EXPECT_EQ(fast.console, plain.console) << where;
                EXPECT_EQ(fast.log, plain.log) << where;
                for (int J = 1; J <= 3; ++J) EXPECT_EQ(bits(s.P(J)), bits(plainP(J))) << where;
                EXPECT_EQ(RAND.word1, plainAfter.word1) << where;
                EXPECT_EQ(RAND.word2, plainAfter.word2) << where;
                EXPECT_EQ(RAND.word3, plainAfter.word3) << where;
            }
        }
    }
}

TEST(Retests, OnePassGivesThePercentagesOfEachRetest) {
    for (const DataSet& d : dataSets()) {
        Samples s(d.values, d.groups);
        // Any number of trial shifts: one, a few (not a multiple of four),
        // and the 36 of the confidence limits.
        for (int NDELTA : {1, 5, 36}) {
            Vec<Real> DELTA("DELTA", 36);
            for (int K = 1; K <= NDELTA; ++K) DELTA(K) = real(K - 18) * Real(0.37f);
            for (int NRAND : {1, 60}) {
                Mat<Real> plainQ("Q", 36, 2), fastQ("Q", 36, 2);
                Vec<Real> plainX1("X1", 5000), fastX1("X1", 5000), plainP1("P1", 3), fastP1("P1", 3);
                kx2samp::retestsPlain(s.IG, s.X, plainX1, DELTA, NDELTA, plainQ, plainP1, s.NCASE, NRAND, 321);
                const RandState plainAfter = RAND;
                for (const ShufflePlan& plan : kPlans) {
                    const std::string where = std::string(d.name) + ", " + std::to_string(NDELTA) + " shifts, NRAND " +
                                              std::to_string(NRAND) + ", threads " + std::to_string(plan.threads);
                    RAND.seed(1);
                    kx2samp::retests(s.IG, s.X, fastX1, DELTA, NDELTA, fastQ, fastP1, s.NCASE, NRAND, 321, plan);
                    for (int K = 1; K <= NDELTA; ++K) {
                        ASSERT_EQ(bits(fastQ(K, 1)), bits(plainQ(K, 1))) << where << ", K " << K;
                        ASSERT_EQ(bits(fastQ(K, 2)), bits(plainQ(K, 2))) << where << ", K " << K;
                    }
                    for (int J = 1; J <= 3; ++J) EXPECT_EQ(bits(fastP1(J)), bits(plainP1(J))) << where;
                    for (int I = 1; I <= s.NCASE; ++I) ASSERT_EQ(bits(fastX1(I)), bits(plainX1(I))) << where;
                    EXPECT_EQ(RAND.word1, plainAfter.word1) << where;
                    EXPECT_EQ(RAND.word2, plainAfter.word2) << where;
                    EXPECT_EQ(RAND.word3, plainAfter.word3) << where;
                }
            }
        }
    }
}

// The routine's own copy of the values holds 5,000: a larger NCASE ends the
// run with the error stop for an index outside its bounds.
TEST(RAND2SDeathTest, MoreThan5000CasesStop) {
    Vec<Real> X("X", 5001);
    Vec<int> IG("IG", 5001);
    Vec<Real> P("P", 3);
    for (int I = 1; I <= 5001; ++I) IG(I) = I % 2 + 1;
    EXPECT_ERROR_STOP(RAND2S(IG, X, 5001, 10, P, 0, 1), "AB-01");
}

}  // namespace
