// The suite's REAL rules: ordering, zero results, conversions, checked
// functions.
#include <gtest/gtest.h>

#include "expect_stop.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io.h"
#include "layout.h"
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

// The suite has one not-a-number, the one of 0/0: a NaN of any sign and
// payload, however it arose, prints as -nan, lies below every number,
// carries a minus sign for the square root and converts to -2147483647.
struct NaNCase {
    const char* how;
    Real v;
};

std::vector<NaNCase> nans() {
    const Real zeroOverZero = nanOfZeroOverZero();
    return {
        {"0/0", zeroOverZero},
        {"ABS of 0/0", abs(zeroOverZero)},
        {"sign change of 0/0", -zeroOverZero},
        {"0/0 plus a number", zeroOverZero + Real(1.0f)},
        {"quiet, no sign bit", std::bit_cast<float>(0x7FC00000u)},
        {"quiet, sign bit", std::bit_cast<float>(0xFFC00000u)},
        {"signalling payload 1, no sign bit", std::bit_cast<float>(0x7F800001u)},
        {"signalling payload 1, sign bit", std::bit_cast<float>(0xFF800001u)},
        {"all payload bits, no sign bit", std::bit_cast<float>(0x7FFFFFFFu)},
        {"all payload bits, sign bit", std::bit_cast<float>(0xFFFFFFFFu)},
        {"other payload, no sign bit", std::bit_cast<float>(0x7FC12345u)},
        {"other payload, sign bit", std::bit_cast<float>(0xFFD00F00u)},
        {"from a double NaN", Real::fromDouble(std::numeric_limits<double>::quiet_NaN())},
        {"from a library function", Real::fromDouble(std::nan(""))},
    };
}

TEST(OneNaN, PrintsAsMinusNanInEveryField) {
    for (const NaNCase& c : nans()) {
        ASSERT_TRUE(isNaN(c.v)) << c.how;
        std::string f, e, g;
        field::F(f, 10, 4, c.v.f());
        field::E(e, 12, 4, c.v.f());
        field::G(g, 12, 4, c.v.f());
        EXPECT_EQ(f, "      -nan") << c.how;
        EXPECT_EQ(e, "        -nan") << c.how;
        EXPECT_EQ(g, "        -nan") << c.how;
        EXPECT_EQ(freeReal(c.v.f()), "            -nan") << c.how;
    }
}

TEST(OneNaN, LiesBelowEveryNumber) {
    const float inf = std::numeric_limits<float>::infinity();
    const Real numbers[] = {-inf, -std::numeric_limits<float>::max(), -1.0f, -0.0f, 0.0f,
                            std::numeric_limits<float>::denorm_min(), 1.0f, inf};
    for (const NaNCase& c : nans()) {
        for (Real x : numbers) {
            EXPECT_TRUE(c.v < x) << c.how << " below " << x.f();
            EXPECT_TRUE(c.v <= x) << c.how;
            EXPECT_FALSE(c.v > x) << c.how << " above " << x.f();
            EXPECT_FALSE(c.v >= x) << c.how;
            EXPECT_TRUE(x > c.v) << c.how;
            EXPECT_FALSE(x == c.v) << c.how;
            EXPECT_TRUE(min(x, c.v) == nanOfZeroOverZero()) << c.how;
            EXPECT_EQ(max(x, c.v).f(), x.f()) << c.how;
        }
        // One not-a-number: every NaN equals every other.
        for (const NaNCase& d : nans()) EXPECT_TRUE(c.v == d.v) << c.how << " and " << d.how;
    }
}

TEST(OneNaN, ConvertsToMinusLargestInteger) {
    for (const NaNCase& c : nans()) EXPECT_EQ(ifix(c.v), -2147483647) << c.how;
}

TEST(OneNaN, CarriesAMinusSign) {
    for (const NaNCase& c : nans()) EXPECT_TRUE(hasMinus(c.v)) << c.how;
}

// The square root checks hasMinus (above for every NaN); two NaNs without
// the sign bit show that the check reaches the error stop (each stop takes
// a while: it reads the debug information for its report).
TEST(OneNaNDeathTest, SquareRootStopsAlsoWithoutTheSignBit) {
    EXPECT_ERROR_STOP(sqrt(abs(nanOfZeroOverZero())), "MA-01");
    EXPECT_ERROR_STOP(sqrt(Real(std::bit_cast<float>(0x7F800001u))), "MA-01");
}

TEST(RealFunctions, ComputedInDoubleAndRoundedOnce) {
    EXPECT_EQ(sqrt(Real(2.0f)).f(), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(log(Real(10.0f)).f(), static_cast<float>(std::log(10.0)));
    EXPECT_EQ(pow(Real(2.0f), Real(0.5f)).f(), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(sqrt(Real(0.0f)).f(), 0.0f);
    EXPECT_EQ(amod(Real(7.5f), Real(2.0f)).f(), 1.5f);
}

TEST(RealFunctionsDeathTest, ImpossibleArgumentsStop) {
    EXPECT_ERROR_STOP(pow(Real(0.0f), Real(0.0f)), "MA-03");
    EXPECT_ERROR_STOP(pow(Real(0.0f), Real(-1.0f)), "MA-03");
}

// The report of an impossible square root or logarithm says what the value
// is: a negative number (with its digits), -0, minus infinity or a value
// that is not a number; never "negative" for the last three.
TEST(RealFunctionsDeathTest, ImpossibleArgumentsAreNamedByWhatTheyAre) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Real x;
        const char* what;  // the end of the message, as a pattern
    } cases[] = {
        {Real(-2.5f), "a negative number \\(-2\\.5\\)"},
        {Real(-1.5E-7f), "a negative number \\(-1\\.5e-07\\)"},
        {Real(-0.0f), "-0"},
        {Real(-inf), "minus infinity"},
        {nanOfZeroOverZero(), "a value that is not a number"},
        {abs(nanOfZeroOverZero()), "a value that is not a number"},
    };
    for (const Case& c : cases) {
        EXPECT_ERROR_REPORT(sqrt(c.x), "MA-01 Square root of " + std::string(c.what) + "\r");
        EXPECT_ERROR_REPORT(log(c.x), "MA-02 Logarithm of " + std::string(c.what) + "\r");
    }
    EXPECT_ERROR_STOP(log(Real(0.0f)), "MA-02 Logarithm of zero\r");
    EXPECT_ERROR_STOP(log10(Real(0.0f)), "MA-02 Logarithm of zero\r");
}

// The digits of a REAL in a report: the shortest that read back as the same
// REAL, and the layouts' inf, -inf and -nan.
TEST(RealText, ShortestDigitsThatReadBack) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float v;
        const char* text;
    } cases[] = {{-2.5f, "-2.5"},       {0.1f, "0.1"},    {1.0E20f, "1e+20"}, {-1.5E-7f, "-1.5e-07"},
                 {123456.0f, "123456"}, {3.0E38f, "3e+38"}, {inf, "inf"},     {-inf, "-inf"}};
    for (const Case& c : cases) EXPECT_EQ(realText(Real(c.v)), c.text) << c.v;
    EXPECT_EQ(realText(nanOfZeroOverZero()), "-nan");
    EXPECT_EQ(realText(abs(nanOfZeroOverZero())), "-nan");
}

}  // namespace
}  // namespace kx
