// The nested fits of the matrix regression, on data small enough to work
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "mr1.h"

namespace kx {
namespace {

struct Fit {
    Vec<Real> BETA{"BETA", 9}, SEBETA{"SEBETA", 9}, SS{"SS", 9};
    Real RSS = 0.0f;
};

void fill(Mat<Real>& X, int J, std::initializer_list<float> v) {
    int I = 0;
    for (float x : v) X(++I, J) = x;
}

void fill(Vec<Real>& Y, std::initializer_list<float> v) {
    int I = 0;
    for (float y : v) Y(++I) = y;
}

// One regressor: B = XDY / XDX, SS(1) = SYY - S(1), RSS = S(1) and
// SEBETA = SQRT(RSS / (XDX x (NDIST - 2))).
TEST(MantelFits, OneRegressorByHand) {
    Mat<Real> X("X", 31125, 10);
    Vec<Real> Y("Y", 31125);
    fill(X, 1, {-1.0f, 0.0f, 1.0f});
    fill(Y, {-2.0f, 1.0f, 1.0f});
    MR1Store s;
    Fit f;
    MR1(s, 3, 1, X, Y, f.BETA, f.SEBETA, f.SS, f.RSS);
    // XDX = 2, XDY = 3: B = 1.5; residuals -0.5, 1, -0.5.
    EXPECT_EQ(s.XDX(1, 1), 2.0);
    EXPECT_EQ(s.SYY, 6.0);
    EXPECT_EQ(f.BETA(1).f(), 1.5f);
    EXPECT_EQ(f.RSS.f(), 1.5f);
    EXPECT_EQ(f.SS(1).f(), 4.5f);
    EXPECT_EQ(f.SEBETA(1).f(), std::sqrt(0.75f));  // 1.5 x 0.5 / (3 - 1 - 1)
}

// Two regressors worked out by hand: with X1 = (-1, 0, 1, 0) and
// X2 = (0, -1, 0, 1) orthogonal, the coefficients are XDY / 2 each, and the
// extra sums of squares are XDY**2 / 2.
TEST(MantelFits, TwoOrthogonalRegressorsAndTheirExtraSums) {
    Mat<Real> X("X", 31125, 10);
    Vec<Real> Y("Y", 31125);
    fill(X, 1, {-1.0f, 0.0f, 1.0f, 0.0f});
    fill(X, 2, {0.0f, -1.0f, 0.0f, 1.0f});
    fill(Y, {-1.0f, -2.0f, 1.0f, 2.0f});  // SYY = 10, XDY = (2, 4)
    MR1Store s;
    Fit f;
    MR1(s, 4, 2, X, Y, f.BETA, f.SEBETA, f.SS, f.RSS);
    EXPECT_EQ(f.BETA(1).f(), 1.0f);
    EXPECT_EQ(f.BETA(2).f(), 2.0f);
    EXPECT_EQ(f.SS(1).f(), 2.0f);
    EXPECT_EQ(f.SS(2).f(), 8.0f);
    EXPECT_EQ(f.RSS.f(), 0.0f);  // an exact fit
    EXPECT_EQ(f.SEBETA(1).f(), 0.0f);
    EXPECT_EQ(f.SEBETA(2).f(), 0.0f);
    // The inverse of the leading 1 x 1 block and of the whole 2 x 2.
    EXPECT_EQ(s.XINV(1, 1, 1).f(), 0.5f);
    EXPECT_EQ(s.XINV(2, 2, 2).f(), 0.5f);
    EXPECT_EQ(s.XINV(1, 2, 2).f(), 0.0f);
}

// The set-up is kept from the first call: a second call on the same Y gives
// the same results, and one on other Y values uses the kept sum of squares
// (a permutation of Y keeps it).  With every Y zero the set-up is made
// again on each call, with the same results.
TEST(MantelFits, KeptSetUpAndRepeatedSetUp) {
    Mat<Real> X("X", 31125, 10);
    Vec<Real> Y("Y", 31125);
    fill(X, 1, {-1.5f, 0.5f, 2.0f, -1.0f});
    fill(X, 2, {0.25f, -1.0f, 0.5f, 0.25f});
    fill(Y, {0.3f, -1.2f, 1.4f, -0.5f});
    MR1Store s;
    Fit a, b;
    MR1(s, 4, 2, X, Y, a.BETA, a.SEBETA, a.SS, a.RSS);
    MR1(s, 4, 2, X, Y, b.BETA, b.SEBETA, b.SS, b.RSS);
    for (int J = 1; J <= 2; ++J) {
        EXPECT_EQ(a.BETA(J).f(), b.BETA(J).f());
        EXPECT_EQ(a.SEBETA(J).f(), b.SEBETA(J).f());
        EXPECT_EQ(a.SS(J).f(), b.SS(J).f());
    }
    EXPECT_EQ(a.RSS.f(), b.RSS.f());
    // The extra sums add up to SYY - RSS, up to rounding.
    EXPECT_NEAR(a.SS(1).f() + a.SS(2).f(), float(s.SYY) - a.RSS.f(), 1e-5f);

    const double kept = s.SYY;
    fill(Y, {-1.2f, 0.3f, -0.5f, 1.4f});
    MR1(s, 4, 2, X, Y, b.BETA, b.SEBETA, b.SS, b.RSS);
    EXPECT_EQ(s.SYY, kept);

    MR1Store z;
    fill(Y, {0.0f, 0.0f, 0.0f, 0.0f});
    for (int call = 0; call < 2; ++call) {
        MR1(z, 4, 2, X, Y, a.BETA, a.SEBETA, a.SS, a.RSS);
        EXPECT_EQ(z.SYY, 0.0);
        EXPECT_EQ(a.BETA(1).f(), 0.0f);
        EXPECT_EQ(a.RSS.f(), 0.0f);
        EXPECT_EQ(z.XDX(1, 1), 7.5);  // the set-up made again
    }
}

}  // namespace
}  // namespace kx
