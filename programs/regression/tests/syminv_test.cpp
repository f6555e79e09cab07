// The symmetric inversion in each of its three forms: KXRegr's (order up to
// 20, single precision), KXMant's (up to 9, single) and KXMant1's (up to 51,
// double-precision work, the order in the zero-pivot message).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "expect_stop.h"
#include "io.h"
#include "syminv.h"

namespace {

using namespace kx;

struct Form {
    const char* name;
    SyminvVariant variant;
    std::string singular;  // what a zero pivot at order 2 writes (a regular expression)
};

const Form kForms[] = {
    {"KXRegr", kSyminvRegr, "^Singular matrix!\r\n$"},
    {"KXMant", kSyminvMant, "^Singular matrix!\r\n$"},
    {"KXMant1", kSyminvMant1, "^Singular matrix! N = {11}2\r\n$"},
};

class Syminv : public ::testing::TestWithParam<Form> {
protected:
    // A matrix of the form's own size.
    Mat<Real> matrix() const {
        const int n = GetParam().variant.bound;
        return Mat<Real>("B", n, n);
    }
    void invert(Mat<Real>& B, int N) const { SYMINV(B, N, GetParam().variant); }
    // The inversion ends the program with exactly this text on the console.
    void expectStop(Mat<Real>& B, int N, const std::string& message) const {
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                invert(B, N);
            },
            ::testing::ExitedWithCode(kRunFailed), message);
    }
};

TEST_P(Syminv, OrderOneIsTheReciprocal) {
    Mat<Real> B = matrix();
    B(1, 1) = 4.0f;
    invert(B, 1);
    EXPECT_EQ(B(1, 1).f(), 0.25f);
}

// Rows (4, 2) and (2, 3): the inverse has rows (0.375, -0.25) and
// (-0.25, 0.5), exact in binary, in both triangles; the upper triangle is
// never read, so what it held does not matter.
TEST_P(Syminv, TwoByTwoFillsBothTriangles) {
    for (float upper : {2.0f, 99.0f, -7.5f, 0.0f}) {
        Mat<Real> B = matrix();
        B(1, 1) = 4.0f;
        B(2, 1) = 2.0f;
        B(2, 2) = 3.0f;
        B(1, 2) = upper;
        invert(B, 2);
        EXPECT_EQ(B(1, 1).f(), 0.375f) << "upper " << upper;
        EXPECT_EQ(B(2, 1).f(), -0.25f) << "upper " << upper;
        EXPECT_EQ(B(1, 2).f(), -0.25f) << "upper " << upper;
        EXPECT_EQ(B(2, 2).f(), 0.5f) << "upper " << upper;
    }
}

TEST_P(Syminv, ElementsOutsideTheBlockKeepTheirValues) {
    Mat<Real> B = matrix();
    const int n = GetParam().variant.bound;
    for (int I = 1; I <= n; ++I)
        for (int J = 1; J <= n; ++J) B(I, J) = real(100 * I + J);
    // Leading 3 x 3 block: the second-difference matrix, inverse / 4 =
    // rows (3, 2, 1), (2, 4, 2), (1, 2, 3).
    for (int I = 1; I <= 3; ++I)
        for (int J = 1; J <= 3; ++J) B(I, J) = I == J ? Real(2.0f) : (I - J == 1 || J - I == 1 ? Real(-1.0f) : Real(0.0f));
    invert(B, 3);
    const float inverse[3][3] = {{0.75f, 0.5f, 0.25f}, {0.5f, 1.0f, 0.5f}, {0.25f, 0.5f, 0.75f}};
    for (int I = 1; I <= n; ++I) {
        for (int J = 1; J <= n; ++J) {
            if (I <= 3 && J <= 3) {
                EXPECT_NEAR(B(I, J).f(), inverse[I - 1][J - 1], 1.0e-6f) << I << "," << J;
            } else {
                EXPECT_EQ(B(I, J).f(), float(100 * I + J)) << I << "," << J;
            }
        }
    }
}

TEST_P(Syminv, ZeroPivotAtTheFirstPassStops) {
    Mat<Real> B = matrix();
    B(2, 2) = 5.0f;  // first row and column zero
    expectStop(B, 2, GetParam().singular);
}

TEST_P(Syminv, ZeroPivotAtTheSecondPassStops) {
    Mat<Real> B = matrix();
    B(1, 1) = 1.0f;
    B(2, 1) = 1.0f;
    B(2, 2) = 1.0f;
    expectStop(B, 2, GetParam().singular);
}

TEST_P(Syminv, ZeroAtOrderOneStops) {
    Mat<Real> B = matrix();
    std::string message = GetParam().variant.reportOrder ? "^Singular matrix! N = {11}1\r\n$" : "^Singular matrix!\r\n$";
    expectStop(B, 1, message);
}

TEST_P(Syminv, OrderAboveTheBoundIsAnErrorStop) {
    const int n = GetParam().variant.bound + 1;
    Mat<Real> B("B", n, n);
    for (int I = 1; I <= n; ++I) B(I, I) = 1.0f;
    EXPECT_ERROR_STOP(SYMINV(B, n, GetParam().variant), "AB-01");
}

INSTANTIATE_TEST_SUITE_P(Forms, Syminv, ::testing::ValuesIn(kForms),
                         [](const ::testing::TestParamInfo<Form>& p) { return std::string(p.param.name); });

// The 4 x 4 Hilbert matrix (elements 1/(i+j-1) rounded to single precision,
// condition number about 15,500).  Its inverse was computed outside the
// project with numpy.linalg.inv in double precision from the same single-
// precision elements and rounded to single precision.
const float kHilbertInverse[4][4] = {
    {15.9997177f, -119.9972f, 239.993668f, -139.996048f},
    {-119.9972f, 1199.97253f, -2699.93823f, 1679.96155f},
    {239.993668f, -2699.93823f, 6479.86182f, -4199.91406f},
    {-139.996048f, 1679.96155f, -4199.91406f, 2799.94653f},
};

float largestRelativeError(const SyminvVariant& variant) {
    Mat<Real> B("B", variant.bound, variant.bound);
    for (int I = 1; I <= 4; ++I)
        for (int J = 1; J <= I; ++J) B(I, J) = Real(1.0f) / real(I + J - 1);
    SYMINV(B, 4, variant);
    float worst = 0.0f;
    for (int I = 1; I <= 4; ++I)
        for (int J = 1; J <= 4; ++J)
            worst = std::fmax(worst, std::fabs(B(I, J).f() - kHilbertInverse[I - 1][J - 1]) /
                                         std::fabs(kHilbertInverse[I - 1][J - 1]));
    return worst;
}

// Working in double, the rounded result is the single-precision inverse to
// within rounding; in single precision the condition number shows.
TEST(SyminvPrecision, DoubleWorkGivesTheRoundedInverse) {
    EXPECT_LT(largestRelativeError(kSyminvMant1), 1.0e-6f);
}

// diag(4, 2).  First pass: WB(2) = -(0 / 4) = -0 is stored off the
// diagonal.  Second pass: ELEM = -0 and WB(2) = -(ELEM / 2), negated once
// more.  A REAL quotient of zero is +0, so single-precision work ends with
// -(-(+0)) = +0; a double quotient keeps the sign of its -0 numerator, so
// double work ends with -(-(-0)) = -0, and rounding back to single
// precision, a conversion, keeps it.
TEST(SyminvPrecision, SignOfAZeroOffTheDiagonal) {
    for (const SyminvVariant& variant : {kSyminvRegr, kSyminvMant, kSyminvMant1}) {
        Mat<Real> B("B", variant.bound, variant.bound);
        B(1, 1) = 4.0f;
        B(2, 2) = 2.0f;
        SYMINV(B, 2, variant);
        EXPECT_EQ(B(1, 1).f(), 0.25f);
        EXPECT_EQ(B(2, 2).f(), 0.5f);
        for (Real z : {B(2, 1), B(1, 2)}) {
            EXPECT_EQ(z.f(), 0.0f);
            EXPECT_EQ(std::signbit(z.f()), variant.doubleWork) << variant.bound;
        }
    }
}

TEST(SyminvPrecision, SingleWorkLosesDigitsOnAnIllConditionedMatrix) {
    EXPECT_GT(largestRelativeError(kSyminvRegr), 1.0e-5f);
    EXPECT_GT(largestRelativeError(kSyminvMant), 1.0e-5f);
}

}  // namespace
