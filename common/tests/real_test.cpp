// The suite's REAL rules: ordering, zero results, conversions, checked
// functions.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <cmath>
#include <limits>

#include "real.h"

namespace kx {
namespace {

Real nanOfZeroOverZero() { return Real(0.0f) / Real(0.0f); }

TEST(RealOrder, MinusZeroBelowPlusZeroAndNaNBelowEverything) {
    const Real minusInf(-std::numeric_limits<float>::infinity());
    const Real nan = nanOfZeroOverZero();
    EXPECT_TRUE(Real(-0.0f) < Real(0.0f));
    EXPECT_FALSE(Real(0.0f) <= Real(-0.0f));
    EXPECT_TRUE(nan < minusInf);
    EXPECT_TRUE(nan < Real(-1.0e30f));
    EXPECT_FALSE(nan > Real(-1.0e30f));
    EXPECT_TRUE(Real(-2.0f) < Real(-1.0f));
    EXPECT_TRUE(Real(1.0f) < Real(2.0f));
    EXPECT_TRUE(Real(1.0f) <= Real(1.0f));
}

TEST(RealArithmetic, ZeroResultsArePlusZero) {
    EXPECT_FALSE(std::signbit((Real(-2.0f) * Real(0.0f)).f()));
    EXPECT_FALSE(std::signbit((Real(0.0f) / Real(-3.0f)).f()));
    EXPECT_FALSE(std::signbit((Real(-0.0f) + Real(-0.0f)).f()));
    EXPECT_FALSE(std::signbit((Real(-0.0f) - Real(0.0f)).f()));
    EXPECT_FALSE(std::signbit((Real(-1.0e-30f) * Real(1.0e-30f)).f()));  // underflow to zero
    EXPECT_EQ((Real(-2.0f) * Real(3.0f)).f(), -6.0f);
    // a sign change is not an operation
    EXPECT_TRUE(std::signbit((-Real(0.0f)).f()));
}

TEST(RealConversions, IntegerToRealTruncatesAbove2To24) {
    EXPECT_EQ(real(16777216).f(), 16777216.0f);
    EXPECT_EQ(real(16777217).f(), 16777216.0f);  // rounding to nearest even gives the same
    EXPECT_EQ(real(16777219).f(), 16777218.0f);  // nearest would be 16777220
    EXPECT_EQ(real(-16777219).f(), -16777218.0f);
    EXPECT_EQ(real(2147483647).f(), 2147483520.0f);  // nearest would be 2147483648
    EXPECT_EQ(real(-7).f(), -7.0f);
}

TEST(RealConversions, RealToIntegerTruncatesAndSaturates) {
    EXPECT_EQ(ifix(Real(1.0e10f)), 2147483647);
    EXPECT_EQ(ifix(Real(-1.0e10f)), -2147483647);
    EXPECT_EQ(ifix(Real(2147483648.0f)), 2147483647);
    EXPECT_EQ(ifix(nanOfZeroOverZero()), -2147483647);
    EXPECT_EQ(ifix(Real(7.9f)), 7);
    EXPECT_EQ(ifix(Real(-7.9f)), -7);
    EXPECT_EQ(ifix(Real(std::numeric_limits<float>::infinity())), 2147483647);
}

TEST(RealFunctions, ComputedInDoubleAndRoundedOnce) {
    EXPECT_EQ(sqrt(Real(2.0f)).f(), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(log(Real(10.0f)).f(), static_cast<float>(std::log(10.0)));
    EXPECT_EQ(pow(Real(2.0f), Real(0.5f)).f(), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(sqrt(Real(0.0f)).f(), 0.0f);
    EXPECT_EQ(amod(Real(7.5f), Real(2.0f)).f(), 1.5f);
}

TEST(RealFunctionsDeathTest, ImpossibleArgumentsStop) {
    EXPECT_ERROR_STOP(sqrt(Real(-1.0f)), "MA-01");
    EXPECT_ERROR_STOP(sqrt(Real(-0.0f)), "MA-01");
    EXPECT_ERROR_STOP(sqrt(nanOfZeroOverZero()), "MA-01");
    EXPECT_ERROR_STOP(log(Real(0.0f)), "MA-02");
    EXPECT_ERROR_STOP(log(Real(-2.0f)), "MA-02");
    EXPECT_ERROR_STOP(pow(Real(0.0f), Real(0.0f)), "MA-03");
    EXPECT_ERROR_STOP(pow(Real(0.0f), Real(-1.0f)), "MA-03");
}

}  // namespace
}  // namespace kx
