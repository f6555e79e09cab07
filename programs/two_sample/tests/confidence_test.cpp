// Unit tests of the pieces of the confidence limits: the sample variance and
// the interpolation of the limits row by row.  The whole procedure is
// covered by the transcript cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "confidence.h"
#include "expect_stop.h"
#include "layout.h"

namespace {

using namespace kx;
using kx2samp::crossing;
using kx2samp::Limits;
using kx2samp::sampleVariance;

std::string f12_5(Real v) {
    std::string s;
    field::F(s, 12, 5, v.f());
    return s;
}

TEST(SampleVariance, ByHand) {
    // 1, 2, 3: sum 6, squares 14, (14 - 36/3) / 2 = 1.
    EXPECT_EQ(sampleVariance(6.0f, 14.0f, 3, 1).f(), 1.0f);
    // 2, 4, 4, 6: sum 16, squares 72, (72 - 64) / 3.
    EXPECT_EQ(sampleVariance(16.0f, 72.0f, 4, 1).f(), 8.0f / 3.0f);
    // A single value has variance 0, whatever its sums.
    EXPECT_EQ(sampleVariance(5.0f, 25.0f, 1, 2).f(), 0.0f);
}

// Three values of 2.2: in single precision the sum of the squares falls
// below the square of the sum over 3, which would give a negative variance
// and end the run at the square root; the variance is taken as 0.
TEST(SampleVariance, RoundingBelowZeroGivesZero) {
    const Real v = 2.2f;
    const Real SX = v + v + v;
    const Real SQ = v * v + v * v + v * v;
    ASSERT_LT((SQ - SX * SX / Real(3.0f)).f(), 0.0f) << "the sums must round below zero for this test";
    const Real VAR = sampleVariance(SX, SQ, 3, 1);
    EXPECT_EQ(VAR.f(), 0.0f);
    EXPECT_FALSE(std::signbit(VAR.f()));
}

// Only a finite negative number is taken as 0: sums that overflowed give a
// variance of -inf or one that is not a number, and the run ends with the
// error stop, as at the square root of either, naming the sample.
TEST(SampleVarianceDeathTest, NoVarianceFromSumsBeyondTheLargestReal) {
    const Real inf = Real(1.0E38f) * Real(10.0f);
    // (inf - inf) / 2: not a number.
    EXPECT_ERROR_STOP(sampleVariance(inf, inf, 3, 2),
                      "MA-01 Variance of sample 2 not finite: values too large for single precision "
                      "\\[square root of -nan\\]\r");
    // Sample 1 of the 200 cases of huge values: 50 values 1e18 and 50 of
    // 1.5e18 give the sum 1.25e20, whose square is beyond the largest REAL,
    // and squares that add up to 1.625e38: 1.625e38 - inf is -inf.
    Real SX = 0.0f, SQ = 0.0f;
    for (int I = 1; I <= 100; ++I) {
        const Real v = I % 2 == 1 ? Real(1.0E18f) : Real(1.5E18f);
        SX += v;
        SQ += v * v;
    }
    ASSERT_TRUE(std::isfinite(SQ.f()));
    EXPECT_ERROR_STOP(sampleVariance(SX, SQ, 100, 1),
                      "MA-01 Variance of sample 1 not finite: values too large for single precision "
                      "\\[square root of -inf\\]\r");
}

// Rows K-1 and K of the table of trial shifts, with the percentages P1 and
// P2 of both rows.
struct Rows {
    Mat<Real> Q{"Q", 36, 2};
    Rows(int K, float p1Before, float p2Before, float p1, float p2) {
        Q(K - 1, 1) = p1Before;
        Q(K - 1, 2) = p2Before;
        Q(K, 1) = p1;
        Q(K, 2) = p2;
    }
};

const Limits kEarlier{Real(-7.0f), Real(7.0f), Real(-9.0f), Real(9.0f)};

// The worked example: DELTA(K) = 10.2, DSTEP = 0.4, P1 falls from 3.00 to
// 1.00 and P2 does not cross: the upper 95% limit is 9.8 + 0.4 x 0.5 / 2.0,
// which prints as 9.90000.
TEST(Crossing, UpperLimitInterpolated) {
    Rows r(5, 3.0f, 50.0f, 1.0f, 60.0f);
    Limits L = kEarlier;
    crossing(5, 10.2f, 0.4f, 0.0f, 1.0f, r.Q, L);
    EXPECT_EQ(f12_5(L.XU95), "     9.90000");
    EXPECT_EQ(L.XL95.f(), -7.0f);
    EXPECT_EQ(L.XL99.f(), -9.0f);
    EXPECT_EQ(L.XU99.f(), 9.0f);
}

// Only the first test of the chain that holds moves a limit: a row where
// P2 rises from 0 to 3 crosses both levels but sets only the lower 95%
// limit (DPREV = 0.5, DW = 0.5: 0.5 + 0.5 x 2.5 / 3); a row where P1 falls
// from 3 to 0 sets only the upper 95% limit (0.5 + 0.5 x 0.5 / 3).
TEST(Crossing, OneLimitPerRow) {
    struct Row {
        float p1Before, p2Before, p1, p2;
        float XL95, XU95, XL99, XU99;
    };
    const float low95 = 0.5f + 0.5f * 2.5f / 3.0f;
    const float up95 = 0.5f + 0.5f * 0.5f / 3.0f;
    const float low99 = 0.5f + 0.5f * 0.25f / 1.0f;  // P2 0.25 -> 1.25
    const float up99 = 0.5f + 0.5f * 0.5f / 0.75f;   // P1 1.0 -> 0.25
    const Row rows[] = {
        {50.0f, 0.0f, 50.0f, 3.0f, low95, 7.0f, -9.0f, 9.0f},     // P2 through 0.5 and 2.5
        {3.0f, 50.0f, 0.0f, 50.0f, -7.0f, up95, -9.0f, 9.0f},     // P1 through 2.5 and 0.5
        {3.0f, 0.0f, 0.0f, 3.0f, low95, 7.0f, -9.0f, 9.0f},       // both: the lower 95% first
        {50.0f, 0.25f, 50.0f, 1.25f, -7.0f, 7.0f, low99, 9.0f},   // P2 through 0.5 only
        {1.0f, 50.0f, 0.25f, 50.0f, -7.0f, 7.0f, -9.0f, up99},    // P1 through 0.5 only
        {1.0f, 0.25f, 0.25f, 1.25f, -7.0f, 7.0f, low99, 9.0f},    // both 99%: the lower first
        {50.0f, 2.0f, 50.0f, 2.5f, 0.5f + 0.5f * 0.5f / 0.5f, 7.0f, -9.0f, 9.0f},  // reaching 2.5 is a crossing
        {50.0f, 2.5f, 50.0f, 3.0f, -7.0f, 7.0f, -9.0f, 9.0f},     // leaving 2.5 upward is not
        {2.5f, 50.0f, 2.4f, 50.0f, -7.0f, 0.5f + 0.5f * 0.0f / 0.1f, -9.0f, 9.0f},  // P1 from 2.5 down is
        {2.6f, 50.0f, 2.5f, 50.0f, -7.0f, 7.0f, -9.0f, 9.0f},     // P1 down to 2.5 is not
        {50.0f, 50.0f, 40.0f, 60.0f, -7.0f, 7.0f, -9.0f, 9.0f},   // no crossing
    };
    for (const Row& row : rows) {
        Rows r(2, row.p1Before, row.p2Before, row.p1, row.p2);
        Limits L = kEarlier;
        crossing(2, 1.0f, 0.5f, 0.0f, 1.0f, r.Q, L);
        SCOPED_TRACE(testing::Message() << row.p1Before << " " << row.p2Before << " -> " << row.p1 << " "
                                        << row.p2);
        EXPECT_EQ(L.XL95.f(), row.XL95);
        EXPECT_EQ(L.XU95.f(), row.XU95);
        EXPECT_EQ(L.XL99.f(), row.XL99);
        EXPECT_EQ(L.XU99.f(), row.XU99);
    }
}

// The first row sets the start values and tests no crossing: the lower
// limits one step below the first trial shift, the upper ones at
// DIFF + 3.5 SE.
TEST(Crossing, FirstRowStartValues) {
    Mat<Real> Q("Q", 36, 2);
    Q(1, 1) = 0.0f;  // would be crossings on a later row
    Q(1, 2) = 100.0f;
    Limits L = kEarlier;
    // DIFF 2, SE 0.5: DLOW = 0.25, DSTEP = 0.1.
    crossing(1, 0.25f, 0.1f, 2.0f, 0.5f, Q, L);
    EXPECT_EQ(L.XL95.f(), 0.25f - 0.1f);
    EXPECT_EQ(L.XL99.f(), 0.25f - 0.1f);
    EXPECT_EQ(L.XU95.f(), 3.75f);
    EXPECT_EQ(L.XU99.f(), 3.75f);
}

}  // namespace
