// The routines of KXDist: the distances of a column in the distance order
// with the reciprocal and maximum options, the preparations by type, and
// the distance file with what a reading program gets back from it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "datafile.h"
#include "dist.h"
#include "save.h"
#include "text_source.h"

namespace kx::dist {
namespace {

// A column store with the given cases (rows) of chosen values.
Mat<Real> chosen(const std::vector<std::vector<float>>& cases) {
    Mat<Real> X1("X1", MAXCASE, MAXVAR);
    for (std::size_t I = 0; I < cases.size(); ++I)
        for (std::size_t L = 0; L < cases[I].size(); ++L) X1(int(I) + 1, int(L) + 1) = cases[I][L];
    return X1;
}

struct Column {
    Filled filled;
    bool complete;
    std::vector<float> values;                // rows 1..n(n-1)/2
    std::vector<std::pair<int, int>> listed;  // the rows reported complete, case by case
};

Column fill(const Options& o, int NCASE, int NCHOS, const Mat<Real>& X1, const Vec<int>& N) {
    Mat<Real> D("D", MAXDIST, MAXCOL);
    Column c;
    c.filled = fillColumn(o, NCASE, NCHOS, X1, N, D.column(2), [&](int K1, int K2) { c.listed.emplace_back(K1, K2); });
    c.complete = c.filled == Filled::Complete;
    for (int K = 1; K <= NCASE * (NCASE - 1) / 2; ++K) c.values.push_back(D(K, 2).f());
    for (int K = 1; K <= MAXDIST; ++K) EXPECT_EQ(D(K, 1).f(), 0.0f) << "only the column given is written";
    return c;
}

Column fill(const Options& o, int NCASE, int NCHOS, const Mat<Real>& X1) {
    Vec<int> N("N", 100);
    return fill(o, NCASE, NCHOS, X1, N);
}

// ---------------------------------------------------------------------------
// Distances.

TEST(Distances, RowsOfThreeCasesInTheDistanceOrder) {
    // One variable 1, 10, 100: the pairs (2,1), (3,1), (3,2) are 9, 99, 90.
    Mat<Real> X1 = chosen({{1}, {10}, {100}});
    Column c = fill({EUCLID, 0, 0.0f}, 3, 1, X1);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.values, (std::vector<float>{9, 99, 90}));
    // The listing gets one row for case 2 (row 1) and one for case 3 (rows 2 and 3).
    EXPECT_EQ(c.listed, (std::vector<std::pair<int, int>>{{1, 1}, {2, 3}}));
}

TEST(Distances, TwoPointsForEveryTypeWithTheReciprocalAndMaximum) {
    // Cases (0,0) and (3,4).  Standardized, each variable becomes -1, 1, so
    // the distance is the square root of 8.
    const Options none{0, 0, 0.0f}, recip{0, 1, 0.0f}, recipMax{0, 1, 0.1f}, max4{0, 0, 4.0f};
    struct Case {
        int type;
        Options o;
        float want;
    } cases[] = {
        {EUCLID, none, 5.0f},           {EUCLID, recip, 0.2f},          {EUCLID, recipMax, 0.1f},
        {EUCLID, max4, 4.0f},           {SQUARED, none, 25.0f},         {SQUARED, recip, 0.04f},
        {SQUARED, recipMax, 0.04f},     {SQUARED, max4, 4.0f},          {EUCLID_STD, none, 2.8284271f},
        {EUCLID_STD, recip, 0.35355338f}, {EUCLID_STD, recipMax, 0.1f}, {EUCLID_STD, max4, 2.8284271f},
        {SQUARED_STD, none, 8.0f},      {SQUARED_STD, recip, 0.125f},   {SQUARED_STD, recipMax, 0.1f},
        {SQUARED_STD, max4, 4.0f},
    };
    for (const Case& c : cases) {
        Mat<Real> X1 = chosen({{0, 0}, {3, 4}});
        if (c.type == EUCLID_STD || c.type == SQUARED_STD) {
            ASSERT_TRUE(standardize(X1, 2, 2));
        }
        Options o = c.o;
        o.ITYPE = c.type;
        Column col = fill(o, 2, 2, X1);
        EXPECT_TRUE(col.complete);
        EXPECT_EQ(col.values, std::vector<float>{c.want}) << "type " << c.type << " recip " << o.IRECIP << " max "
                                                          << o.DMAX.f();
    }

    // The same two cases as proportions: (0,0) sums to 0; as sample
    // numbers: 0 is none.
    Mat<Real> X1 = chosen({{0, 0}, {3, 4}});
    EXPECT_EQ(toProportions(X1, 2, 2), Scaling::ZeroSum);
    Vec<int> N("N", 100);
    int NSAMP = 0;
    Mat<Real> S = chosen({{0}, {3}});
    EXPECT_FALSE(countSamples(S, 2, N, NSAMP));
}

TEST(Distances, ProportionDistanceIsHalfTheSumOfDifferences) {
    Mat<Real> X1 = chosen({{1, 1, 2}, {2, 1, 1}, {0, 5, 0}});
    ASSERT_EQ(toProportions(X1, 3, 3), Scaling::Done);
    Column c = fill({PROPORTION, 0, 0.0f}, 3, 3, X1);
    // (.25,.25,.5) to (.5,.25,.25): 0.25; both to (0,1,0): 0.75.
    EXPECT_EQ(c.values, (std::vector<float>{0.25f, 0.75f, 0.75f}));
}

TEST(Distances, AReciprocalOfZeroNeedsAMaximum) {
    // Cases 2 and 3 are the same: the column is given up at pair (3,2) when
    // there is no maximum, after the row of case 2; a maximum takes its place.
    Mat<Real> X1 = chosen({{0, 0}, {3, 4}, {3, 4}});
    Column gone = fill({EUCLID, 1, 0.0f}, 3, 2, X1);
    EXPECT_EQ(gone.filled, Filled::ReciprocalOfZero);
    EXPECT_EQ(gone.listed, (std::vector<std::pair<int, int>>{{1, 1}}));
    Column kept = fill({EUCLID, 1, 10.0f}, 3, 2, X1);
    EXPECT_TRUE(kept.complete);
    EXPECT_EQ(kept.values, (std::vector<float>{0.2f, 0.2f, 10.0f}));
    // A distance at the maximum is the maximum; above a reciprocal of the
    // maximum the reciprocal is kept.
    Column capped = fill({EUCLID, 0, 5.0f}, 3, 2, X1);
    EXPECT_EQ(capped.values, (std::vector<float>{5.0f, 5.0f, 0.0f}));
}

TEST(Distances, ADistanceThatIsNotFiniteGivesUpTheColumn) {
    // One variable 0, 1, 1e20, -1e20: the square of the difference of (3,1),
    // 1e40, lies beyond the largest REAL (3.4E38), and so does its square
    // root taken from the infinity.  The column is given up at that pair,
    // after the row of case 2 (the distance 1).
    Mat<Real> X1 = chosen({{0}, {1}, {1e20f}, {-1e20f}});
    for (int type : {SQUARED, EUCLID}) {
        Column gone = fill({type, 0, 0.0f}, 4, 1, X1);
        EXPECT_EQ(gone.filled, Filled::NotFinite) << type;
        EXPECT_EQ(gone.listed, (std::vector<std::pair<int, int>>{{1, 1}})) << type;
    }
    // A maximum is stored in place of every distance not below it, an
    // infinite one included: the column is complete.
    Column capped = fill({SQUARED, 0, 5.0f}, 4, 1, X1);
    EXPECT_EQ(capped.filled, Filled::Complete);
    EXPECT_EQ(capped.values, (std::vector<float>{1, 5, 5, 5, 5, 5}));

    // Not a number: the sum of 3e38, 3e38 and 0 overflows, so the mean is
    // infinite and every standardized value -inf (the SD, from double, is
    // finite); their differences are not numbers.  The first pair gives up.
    Mat<Real> S = chosen({{3e38f}, {3e38f}, {0}});
    ASSERT_TRUE(standardize(S, 3, 1));
    Column nan = fill({SQUARED_STD, 0, 0.0f}, 3, 1, S);
    EXPECT_EQ(nan.filled, Filled::NotFinite);
    EXPECT_TRUE(nan.listed.empty());
}

TEST(Distances, ADistanceOfExactly1EMinus6HasNoReciprocal) {
    // The limit belongs to the distances without a reciprocal: 1.0E-6 itself
    // needs the maximum, the next REAL above it is stored as its reciprocal.
    const float limit = 1.0E-6f, above = std::nextafter(limit, 1.0f);
    struct Case {
        float value;
        float DMAX;
        bool complete;
        float want;
    } cases[] = {
        {limit, 0.0f, false, 0.0f},
        {limit, 7.0f, true, 7.0f},
        {above, 0.0f, true, 1.0f / above},
        {above, 7.0f, true, 7.0f},
    };
    for (const Case& c : cases) {
        Mat<Real> X1 = chosen({{0}, {c.value}});
        Column col = fill({EUCLID, 1, c.DMAX}, 2, 1, X1);
        EXPECT_EQ(col.complete, c.complete) << c.value << " max " << c.DMAX;
        if (c.complete) {
            EXPECT_EQ(col.values, std::vector<float>{c.want}) << c.value << " max " << c.DMAX;
        }
    }
}

// ---------------------------------------------------------------------------
// Preparations.

TEST(Preparation, NegativeProportionsFromBelowMinus1EMinus6) {
    // -1.0E-6 itself is taken as it is; the next REAL below it is refused.
    const float limit = -1.0E-6f;
    Mat<Real> kept = chosen({{1, 1}, {limit, 1}});
    EXPECT_EQ(toProportions(kept, 2, 2), Scaling::Done);
    EXPECT_FLOAT_EQ(kept(2, 1).f(), limit / (1.0f + limit));
    Mat<Real> refused = chosen({{1, 1}, {std::nextafter(limit, -1.0f), 1}});
    EXPECT_EQ(toProportions(refused, 2, 2), Scaling::Negative);
}

TEST(Preparation, StandardizedValuesKeepALargeMeanApart) {
    // Population SD: values 1, 2, 3 and 1500.0, 1500.1, 1500.2 both become
    // -sqrt(1.5), 0, +sqrt(1.5).  A one-pass SD in single precision loses
    // the second variable entirely.
    Mat<Real> X1 = chosen({{1, 1500.0f}, {2, 1500.1f}, {3, 1500.2f}});
    ASSERT_TRUE(standardize(X1, 3, 2));
    for (int L = 1; L <= 2; ++L) {
        EXPECT_NEAR(X1(1, L).f(), -1.2247449f, 2e-6f) << L;
        EXPECT_EQ(X1(2, L).f(), 0.0f) << L;
        EXPECT_NEAR(X1(3, L).f(), 1.2247449f, 2e-6f) << L;
    }
    Mat<Real> flat = chosen({{1, 7}, {2, 7}, {3, 7}});
    EXPECT_FALSE(standardize(flat, 3, 2));
}

TEST(Preparation, StandardizingSubtractsTheMeanOfTheSinglePrecisionSum) {
    // 16777216 + 1 rounds back to 16777216 in single precision, so the sum
    // in case order is 0 and so is the mean (the exact mean is 1/3); the SD
    // comes from two passes in double.
    Mat<Real> X1 = chosen({{16777216.0f}, {1.0f}, {-16777216.0f}});
    ASSERT_TRUE(standardize(X1, 3, 1));
    const double mean = 1.0 / 3.0;
    const double ss = (16777216.0 - mean) * (16777216.0 - mean) + (1.0 - mean) * (1.0 - mean) +
                      (-16777216.0 - mean) * (-16777216.0 - mean);
    const float sd = static_cast<float>(std::sqrt(ss / 3.0));
    EXPECT_EQ(X1(1, 1).f(), 16777216.0f / sd);
    EXPECT_EQ(X1(2, 1).f(), 1.0f / sd);
    EXPECT_EQ(X1(3, 1).f(), -16777216.0f / sd);
}

TEST(Preparation, ProportionsOfEachCase) {
    Mat<Real> X1 = chosen({{1, 1, 2}, {-0.0000005f, 1, 1}, {30, 10, 60}});
    ASSERT_EQ(toProportions(X1, 3, 3), Scaling::Done);
    const float want[3][3] = {{0.25f, 0.25f, 0.5f}, {-0.0000005f / 1.9999995f, 1 / 1.9999995f, 1 / 1.9999995f},
                              {0.3f, 0.1f, 0.6f}};
    for (int I = 1; I <= 3; ++I)
        for (int L = 1; L <= 3; ++L) EXPECT_FLOAT_EQ(X1(I, L).f(), want[I - 1][L - 1]) << I << "," << L;

    Mat<Real> negative = chosen({{1, 1}, {-0.000002f, 1}});
    EXPECT_EQ(toProportions(negative, 2, 2), Scaling::Negative);
    Mat<Real> empty = chosen({{1, 1}, {0, 0}});
    EXPECT_EQ(toProportions(empty, 2, 2), Scaling::ZeroSum);
}

TEST(Preparation, SampleNumbersAndTheirDistances) {
    Mat<Real> X1 = chosen({{1}, {1}, {2}, {2}, {2}});
    Vec<int> N("N", 100);
    int NSAMP = 0;
    ASSERT_TRUE(countSamples(X1, 5, N, NSAMP));
    EXPECT_EQ(NSAMP, 2);
    EXPECT_EQ(N(1), 2);
    EXPECT_EQ(N(2), 3);
    // Cases 1 and 2 get 1/(2-1); the three pairs among cases 3 to 5 get
    // 1/(3-1); the six other pairs 0.
    Column c = fill({SAMPLES, 0, 0.0f}, 5, 1, X1, N);
    EXPECT_EQ(c.values, (std::vector<float>{1, 0, 0, 0, 0, 0.5f, 0, 0, 0.5f, 0.5f}));

    // Values within 1.0E-4 of the same whole number are one sample, on
    // either side of it.
    Mat<Real> near = chosen({{1.00009f}, {0.99991f}, {2}});
    ASSERT_TRUE(countSamples(near, 3, N, NSAMP));
    EXPECT_EQ(N(1), 2);
    EXPECT_EQ(fill({SAMPLES, 0, 0.0f}, 3, 1, near, N).values, (std::vector<float>{1, 0, 0}));

    struct Value {
        float v;
        int sample;  // 0: not allowed
    } values[] = {{1, 1},     {100, 100}, {99.99995f, 100}, {0.99995f, 1}, {100.1f, 0}, {100.2f, 0}, {101, 0},
                  {1.95f, 0}, {0.5f, 0},  {0, 0},           {-1, 0},       {-0.3f, 0},  {2.5f, 0}};
    for (const Value& v : values) {
        Mat<Real> one = chosen({{3}, {v.v}});
        const bool allowed = countSamples(one, 2, N, NSAMP);
        EXPECT_EQ(allowed, v.sample != 0) << v.v;
        if (allowed) {
            EXPECT_EQ(N(v.sample), v.sample == 3 ? 2 : 1) << v.v;
            EXPECT_EQ(NSAMP, v.sample > 3 ? v.sample : 3) << v.v;
        }
    }
}

// ---------------------------------------------------------------------------
// The distance file.

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string title(const char* t) { return (std::string(t) + std::string(20, ' ')).substr(0, 20); }

TEST(DistanceFile, OneColumnOfThreeCases) {
    Mat<Real> D("D", MAXDIST, MAXCOL);
    D(1, 1) = 0.5f;
    D(2, 1) = 1.23456f;
    D(3, 1) = 0.05f;
    const std::vector<std::string> lines = linesOf(distanceFile(title("Seventeen letters"), D, 3, 1));
    const std::vector<std::string> want = {
        " DISTANCES FROM: Seventeen letters   ",
        "    3,    1",
        "0.5000    ",
        " 1.235    ",
        "0.5000E-01",
        " ",
    };
    EXPECT_EQ(lines, want);
}

TEST(DistanceFile, TenColumnsCommasBetweenValues) {
    Mat<Real> D("D", MAXDIST, MAXCOL);
    for (int L = 1; L <= 10; ++L) D(1, L) = real(L);
    D(2, 10) = 12345.67f;
    const std::vector<std::string> lines = linesOf(distanceFile(title("Ten"), D, 3, 10));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1], "    3,   10");
    EXPECT_EQ(lines[2],
              " 1.000    , 2.000    , 3.000    , 4.000    , 5.000    , 6.000    , 7.000    , 8.000    , 9.000    "
              ", 10.00    ");
    for (int K = 2; K <= 4; ++K) {
        EXPECT_EQ(lines[K].size(), 109u);
        EXPECT_EQ(std::count(lines[K].begin(), lines[K].end(), ','), 9);
    }
    EXPECT_EQ(lines[3].substr(99), "0.1235E+05");
    EXPECT_EQ(lines[4].substr(0, 11), "0.0000    ,");
}

TEST(DistanceFile, ReadBackAsAKXDataFileIntoTheMatrixStore) {
    // What a reading program gets: the first 20 characters of line 1, the
    // counts, and the values rounded to four significant digits, row K
    // into row K, column L into variable L.
    Mat<Real> D("D", MAXDIST, MAXCOL);
    D(1, 1) = 0.5f;
    D(1, 2) = 1.23456f;
    D(2, 1) = 2.0f;
    D(2, 2) = 0.0f;
    D(3, 1) = 9999.7f;
    D(3, 2) = 0.000123456f;
    testing::TextSource file(distanceFile(title("Lake Erie sediment cores"), D, 3, 2));
    Mat<Real> X("X", MAXDIST, MAXCOL);
    EXPECT_EQ(readTitle(file.src()), " DISTANCES FROM: Lak");
    int NCASE = 0, NVAR = 0;
    readCounts(file.src(), NCASE, NVAR);
    EXPECT_EQ(NCASE, 3);
    EXPECT_EQ(NVAR, 2);
    readMatrix(file.src(), X, NCASE, NVAR);
    const float want[3][2] = {{0.5f, 1.235f}, {2.0f, 0.0f}, {10000.0f, 0.0001235f}};
    for (int K = 1; K <= 3; ++K)
        for (int L = 1; L <= 2; ++L) EXPECT_EQ(X(K, L).f(), want[K - 1][L - 1]) << K << "," << L;
}

TEST(DistanceFile, AFullStoreOf250CasesReadsBackWhole) {
    Mat<Real> D("D", MAXDIST, MAXCOL);
    // Whole numbers below 10,000 pass the four digits unchanged.
    for (int K = 1; K <= MAXDIST; ++K)
        for (int L = 1; L <= MAXCOL; ++L) D(K, L) = real((7 * K + 1000 * L) % 10000);
    const std::string text = distanceFile(title("Big"), D, MAXDIST, MAXCOL);
    EXPECT_EQ(text.substr(text.find("\r\n") + 2, 13), "31125,   10\r\n");
    EXPECT_EQ(text.size(), 39u + 13u + 31125u * 111u + 3u);
    testing::TextSource file(text);
    Mat<Real> X("X", MAXDIST, MAXCOL);
    readTitle(file.src());
    int NCASE = 0, NVAR = 0;
    readCounts(file.src(), NCASE, NVAR);
    ASSERT_EQ(NCASE, MAXDIST);
    ASSERT_EQ(NVAR, MAXCOL);
    readMatrix(file.src(), X, NCASE, NVAR);
    int wrong = 0;
    for (int K = 1; K <= MAXDIST; ++K)
        for (int L = 1; L <= MAXCOL; ++L) wrong += X(K, L).f() != D(K, L).f();
    EXPECT_EQ(wrong, 0);
    std::string last;
    EXPECT_TRUE(file.src().next(last));
    EXPECT_EQ(last, " ");  // the last line is left unread
}

// ---------------------------------------------------------------------------
// Names of the distance file.

}  // namespace
}  // namespace kx::dist
