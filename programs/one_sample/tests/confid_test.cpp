// The interpolation of the confidence limits from the percentages of the
// trial shifts.  Expected limits are worked out by hand and compared as the
// program prints them (F12.5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "confid.h"
#include "layout.h"

namespace kx {
namespace {

std::string f125(Real x) {
    std::string s;
    field::F(s, 12, 5, x.f());
    return s;
}

struct Row {
    float DELTA, P1, P2;
};

// Feeds the rows one after another, as the trial shifts are tested.
Limits limitsOf(const std::vector<Row>& rows, Real DSTEP, Real XMEAN, Real SE) {
    Mat<Real> Q("Q", 36, 2);
    Limits lim;
    int K = 0;
    for (const Row& r : rows) {
        ++K;
        Q(K, 1) = r.P1;
        Q(K, 2) = r.P2;
        crossings(K, Real(r.DELTA), DSTEP, XMEAN, SE, Q, lim);
    }
    return lim;
}

TEST(Crossings, FirstRowSetsTheStartValues) {
    // One step below the first shift, and XMEAN + 3.5 SE above.
    Limits lim = limitsOf({{-1.5f, 100.0f, 0.0f}}, Real(0.25f), Real(2.0f), Real(1.0f));
    EXPECT_EQ(lim.XL95.f(), -1.75f);
    EXPECT_EQ(lim.XL99.f(), -1.75f);
    EXPECT_EQ(lim.XU95.f(), 5.5f);
    EXPECT_EQ(lim.XU99.f(), 5.5f);
}

TEST(Crossings, LowerLimitWhereP2RisesThroughTheLevel) {
    // Shift 10.2 with steps of 0.4: P2 from 1.80 to 3.40 puts the 95% limit
    // at 9.8 + 0.4 x 0.7 / 1.6 = 9.975.  P2 was above 0.5 already, so the
    // lower 99% limit keeps its start, 9.8 - 0.4.
    Limits lim = limitsOf({{9.8f, 99.0f, 1.8f}, {10.2f, 98.0f, 3.4f}}, Real(0.4f), Real(16.0f), Real(2.0f));
    EXPECT_EQ(f125(lim.XL95), "     9.97500");
    EXPECT_EQ(f125(lim.XL99), "     9.40000");
    EXPECT_EQ(f125(lim.XU95), "    23.00000");  // 16 + 3.5 x 2, untouched
}

TEST(Crossings, OneRowCanSetBothLowerLimits) {
    // P2 from 0.25 to 3.0 between 1.5 and 2.0: 95% at 1.5 + 0.5 x 2.25/2.75,
    // 99% at 1.5 + 0.5 x 0.25/2.75.
    Limits lim = limitsOf({{1.5f, 99.0f, 0.25f}, {2.0f, 97.0f, 3.0f}}, Real(0.5f), Real(5.0f), Real(2.5f));
    EXPECT_EQ(f125(lim.XL95), "     1.90909");
    EXPECT_EQ(f125(lim.XL99), "     1.54545");
}

TEST(Crossings, UpperLimitWhereP1FallsThroughTheLevel) {
    // P1 from 4.0 to 2.0 between 1.5 and 2.0: 95% at 1.5 + 0.5 x 1.5/2.0.
    // P1 stays above 0.5, so the upper 99% limit keeps its start 1 + 3.5.
    Limits lim = limitsOf({{1.5f, 4.0f, 90.0f}, {2.0f, 2.0f, 95.0f}}, Real(0.5f), Real(1.0f), Real(1.0f));
    EXPECT_EQ(f125(lim.XU95), "     1.87500");
    EXPECT_EQ(f125(lim.XU99), "     4.50000");
    // Then P1 from 2.0 to 0.4 between 2.0 and 2.5: 99% at 2.0 + 0.5 x 1.5/1.6.
    lim = limitsOf({{1.5f, 4.0f, 90.0f}, {2.0f, 2.0f, 95.0f}, {2.5f, 0.4f, 99.0f}}, Real(0.5f), Real(1.0f),
                   Real(1.0f));
    EXPECT_EQ(f125(lim.XU95), "     1.87500");
    EXPECT_EQ(f125(lim.XU99), "     2.46875");
}

TEST(Crossings, LowerCrossingOfALevelHidesItsUpperCrossingOnTheSameRow) {
    // On row 2 P2 rises through 2.5 and P1 falls through it: only the lower
    // 95% limit moves.  The 99% level is crossed by neither.
    Limits lim = limitsOf({{1.0f, 3.0f, 1.0f}, {2.0f, 2.0f, 3.0f}}, Real(1.0f), Real(0.0f), Real(1.0f));
    EXPECT_EQ(f125(lim.XL95), "     1.75000");  // 1 + 1 x 1.5/2
    EXPECT_EQ(f125(lim.XU95), "     3.50000");
    EXPECT_EQ(f125(lim.XL99), "     0.00000");
    EXPECT_EQ(f125(lim.XU99), "     3.50000");
}

TEST(Crossings, LaterCrossingOverwritesAnEarlierOne) {
    // P2: 1, 3 (limit 1.75), 1, 3.5 (limit 3 + 1 x 1.5/2.5 = 3.6).
    Limits lim = limitsOf({{1.0f, 50.0f, 1.0f}, {2.0f, 50.0f, 3.0f}, {3.0f, 50.0f, 1.0f}, {4.0f, 50.0f, 3.5f}},
                          Real(1.0f), Real(0.0f), Real(1.0f));
    EXPECT_EQ(f125(lim.XL95), "     3.60000");
}

TEST(Crossings, NoCrossingKeepsTheStartValues) {
    std::vector<Row> rows;
    for (int K = 0; K < 36; ++K) rows.push_back({5.0f, 100.0f, 100.0f});
    Limits lim = limitsOf(rows, Real(0.0f), Real(5.0f), Real(0.0f));
    for (Real x : {lim.XL95, lim.XU95, lim.XL99, lim.XU99}) EXPECT_EQ(x.f(), 5.0f);
}

}  // namespace
}  // namespace kx
