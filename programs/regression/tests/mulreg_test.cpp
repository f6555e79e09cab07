// The checks with which the test routine refuses a design before any output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <string>

#include "capture.h"
#include "mulreg.h"
#include "random.h"

namespace {

using namespace kx;

struct Design {
    int NCASE, NX;
    const char* stop;  // expected stop text, or nullptr when the fit goes ahead
};

// Every fit needs at least one error degree of freedom: NCASE >= NX + 2.
const Design kDesigns[] = {
    {3, 2, "^Check number of cases!\r\n$"},       // no error degree of freedom
    {2, 1, "^Check number of cases!\r\n$"},
    {21, 20, "^Check number of cases!\r\n$"},
    {5001, 1, "^Check number of cases!\r\n$"},
    {4, 2, nullptr},                               // one error degree of freedom
    {3, 1, nullptr},
    {10, 0, "^Check number of variables!\r\n$"},
    {30, 21, "^Check number of variables!\r\n$"},
};

TEST(MULREG, RefusesDesignsWithoutErrorDegreesOfFreedom) {
    for (const Design& d : kDesigns) {
        // Data that give a regular fit: X(I,J) = I**J, Y with a residual.
        Mat<Real> X("X", 5001, 21);
        Vec<Real> Y("Y", 5001);
        for (int I = 1; I <= 5001; ++I) {
            Real p = 1.0f;
            for (int J = 1; J <= 21; ++J) X(I, J) = p = p * real(I % 7 + 1);
            Y(I) = real(I % 3);
        }
        if (d.stop) {
            EXPECT_EXIT(
                {
                    ::dup2(2, 1);
                    MULREG(d.NCASE, d.NX, X, Y, 1, 1, 1);
                },
                ::testing::ExitedWithCode(kRunFailed), d.stop)
                << d.NCASE << " cases, " << d.NX << " regressors";
        } else {
            EXPECT_EXIT(
                {
                    ::dup2(2, 1);
                    std::freopen("/dev/null", "r", stdin);
                    MULREG(d.NCASE, d.NX, X, Y, 1, 1, 1);
                    std::fflush(stdout);
                    std::_Exit(7);
                },
                ::testing::ExitedWithCode(7), "REGRESSION FOR OBSERVED DATA")
                << d.NCASE << " cases, " << d.NX << " regressors";
        }
    }
}

// ---------------------------------------------------------------------------
// The randomizations spread over threads against the plain loop: the same
// lines and the same random state, for several data sets, both ways of
// randomizing and several ways of cutting the work.

struct DataSet {
    const char* name;
    int NCASE, NX;
    // Value of regressor J (0 for the response) of case I.
    Real (*value)(int I, int J);
};

unsigned hashOf(int I, int J) {
    unsigned h = static_cast<unsigned>(I) * 2654435761u ^ static_cast<unsigned>(J) * 40503u;
    h ^= h >> 13;
    return h * 1103515245u + 12345u;
}

const DataSet kDataSets[] = {
    {"ties", 30, 3, [](int I, int J) { return real(static_cast<int>(hashOf(I, J) >> 16 & 3u)); }},
    {"zeros of both signs", 25, 2,
     [](int I, int J) {
         if (J == 0) return hashOf(I, J) >> 20 & 1u ? Real(-0.0f) : Real(0.0f);
         return real(static_cast<int>(hashOf(I, J) >> 16 & 63u)) * Real(0.25f);
     }},
    {"exact fit", 12, 2,
     [](int I, int J) {
         const Real x1 = real(I), x2 = real(I * I % 7);
         return J == 1 ? x1 : J == 2 ? x2 : x1 * Real(2.0f) - x2;
     }},
    {"one error degree of freedom", 4, 2, [](int I, int J) { return real(static_cast<int>(hashOf(I, J) >> 16 & 15u)); }},
    {"2000 by 20", 2000, 20,
     [](int I, int J) { return real(static_cast<int>(hashOf(I, J) >> 12 & 4095u) - 2048) * Real(1.0e-3f); }},
};

kx::testing::Captured runMulreg(const DataSet& d, int NRAND, int IOPT, const MulregPlan& how, RandState& after) {
    Mat<Real> X("X", 5000, 20);
    Vec<Real> Y("Y", 5000);
    for (int I = 1; I <= d.NCASE; ++I) {
        Y(I) = d.value(I, 0);
        for (int J = 1; J <= d.NX; ++J) X(I, J) = d.value(I, J);
    }
    RAND.seed(1234);
    const int ISKIP = d.NCASE > 100 ? 5 : 1;
    kx::testing::Captured c = kx::testing::captured([&] { MULREG(d.NCASE, d.NX, X, Y, NRAND, ISKIP, IOPT, how); });
    after = RAND;
    return c;
}

TEST(MULREG, SpreadOverThreadsGivesThePlainLines) {
    const ShufflePlan plans[] = {{1, 0, 0}, {2, 1, 1}, {3, 7, 2}, {8, 0, 0}};
    for (const DataSet& d : kDataSets)
        for (int NRAND : {1, 2, 41})
            for (int IOPT : {1, 2}) {
                RandState plainAfter, fastAfter;
                const auto plain = runMulreg(d, NRAND, IOPT, MulregPlan{false, {}}, plainAfter);
                for (const ShufflePlan& plan : plans) {
                    const std::string where = std::string(d.name) + ", NRAND " + std::to_string(NRAND) + ", IOPT " +
                                              std::to_string(IOPT) + ", threads " + std::to_string(plan.threads) +
                                              ", wave " + std::to_string(plan.wave);
                    const auto fast = runMulreg(d, NRAND, IOPT, MulregPlan{true, plan}, fastAfter);
                    EXPECT_EQ(fast.console, plain.console) << where;
                    EXPECT_EQ(fast.log, plain.log) << where;
                    EXPECT_EQ(fastAfter.word1, plainAfter.word1) << where;
                    EXPECT_EQ(fastAfter.word2, plainAfter.word2) << where;
                    EXPECT_EQ(fastAfter.word3, plainAfter.word3) << where;
                }
            }
}

}  // namespace
