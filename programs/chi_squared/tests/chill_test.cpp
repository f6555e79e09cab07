// The chi-squared values of grouped tables: small tables worked out by hand,
// and a larger one against the independent model (tests/reference).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "habitat.h"

namespace {

using namespace kx;
using namespace kx::chisq;

// A table given group by group: each group a list of rows.
using Rows = std::vector<std::vector<int>>;

struct Result {
    float CHITOT;
    std::vector<float> CHIM, CHIH;
};

Result chill(const std::vector<Rows>& groups) {
    Mat<Int2> table("table", kMaxSamples, kMaxCategories);
    Vec<Int2> NL("NL", kMaxGroups);
    int R = 0, NDVAR = 0;
    for (std::size_t K = 0; K < groups.size(); ++K) {
        NL(static_cast<int>(K) + 1) = static_cast<Int2>(groups[K].size());
        for (const auto& row : groups[K]) {
            ++R;
            NDVAR = static_cast<int>(row.size());
            for (int J = 1; J <= NDVAR; ++J) table(R, J) = static_cast<Int2>(row[J - 1]);
        }
    }
    const int NGROUP = static_cast<int>(groups.size());
    ChiSquared v;
    CHILL(v.CHITOT, v.CHIM, v.CHIH, table, NGROUP, NL, NDVAR);
    Result r{v.CHITOT.f(), {}, {}};
    for (int J = 1; J <= NDVAR; ++J) r.CHIM.push_back(v.CHIM(J).f());
    for (int K = 1; K <= NGROUP; ++K) r.CHIH.push_back(v.CHIH(K).f());
    return r;
}

struct HandCase {
    const char* name;
    std::vector<Rows> groups;
    float CHITOT;
    std::vector<float> CHIM, CHIH;
};

class ByHand : public ::testing::TestWithParam<HandCase> {};

// Exact: every value below is a sum of quotients that single precision
// holds exactly, or 0, or (in the last case) the one quotient 1/6.
TEST_P(ByHand, Values) {
    const HandCase& c = GetParam();
    Result r = chill(c.groups);
    EXPECT_EQ(r.CHITOT, c.CHITOT);
    EXPECT_EQ(r.CHIM, c.CHIM);
    EXPECT_EQ(r.CHIH, c.CHIH);
}

INSTANTIATE_TEST_SUITE_P(
    Chill, ByHand,
    ::testing::Values(
        // Each group's expected values are 5: four cells of 25/5 = 5 each.
        HandCase{"TwoTablesOfTen", {{{10, 0}, {0, 10}}, {{10, 0}, {0, 10}}}, 40.0f, {20.0f, 20.0f}, {20.0f, 20.0f}},
        // A group without counts contributes nothing.
        HandCase{"EmptyGroup", {{{0, 0}, {0, 0}}, {{10, 0}, {0, 10}}}, 20.0f, {10.0f, 10.0f}, {0.0f, 20.0f}},
        // A sample without counts expects nothing and contributes nothing.
        HandCase{"EmptySample", {{{10, 0}, {0, 0}, {0, 10}}, {{4, 4}, {2, 2}}}, 20.0f, {10.0f, 10.0f}, {20.0f, 0.0f}},
        // A category without counts in a group contributes nothing there.
        HandCase{"EmptyCategory",
                 {{{10, 0, 0}, {0, 10, 0}}, {{1, 1, 2}, {1, 1, 2}}},
                 20.0f,
                 {10.0f, 10.0f, 0.0f},
                 {20.0f, 0.0f}},
        // A single sample is its own expectation.
        HandCase{"SingleSample", {{{3, 5, 7}}, {{10, 0, 0}, {0, 10, 0}}}, 20.0f, {10.0f, 10.0f, 0.0f}, {0.0f, 20.0f}},
        // Negative counts are used as they are: a group total of -1 makes
        // every expected value 0; in the second group the expected values
        // are 6, -4 (negative: nothing), 0 and 0, so only (5-6)**2/6 is
        // left.
        HandCase{"NegativeCounts",
                 {{{-2, 1}, {1, -1}}, {{5, -3}, {1, -1}}},
                 1.0f / 6.0f,
                 {1.0f / 6.0f, 0.0f},
                 {0.0f, 1.0f / 6.0f}}),
    [](const ::testing::TestParamInfo<HandCase>& i) { return std::string(i.param.name); });

float bits(std::uint32_t b) { return std::bit_cast<float>(b); }

// Three groups of 4, 2 and 5 samples (one of them without counts) in 5
// categories: reference/unequal_groups.dat.  The expected values are the
// model's, exactly as it rounds them:
//   python3 kxchisq_model.py values unequal_groups.dat 1 2 3 4 5 6
// (run in tests/reference with a python3 that has numpy; the model also
// checks the values against the same statistics in double precision).
TEST(Chill, UnequalGroupsAgainstTheModel) {
    Result r = chill({{{5, 2, 9, 0, 4}, {6, 1, 8, 1, 3}, {7, 0, 11, 2, 5}, {4, 3, 7, 0, 2}},
                      {{3, 0, 7, 12, 1}, {4, 2, 6, 10, 0}},
                      {{0, 0, 3, 8, 2}, {1, 1, 2, 9, 4}, {0, 0, 0, 0, 0}, {2, 6, 1, 7, 3}, {1, 0, 4, 6, 2}}});
    // 28.454916; 1.7571262, 17.262293, 3.7663822, 3.8483396, 1.8207752;
    // 8.1779404, 3.3810461, 16.895929.
    EXPECT_EQ(r.CHITOT, bits(0x41E3A3ABu));
    EXPECT_EQ(r.CHIM,
              (std::vector<float>{bits(0x3FE0E983u), bits(0x418A192Du), bits(0x40710C68u), bits(0x40764B32u),
                                  bits(0x3FE90F29u)}));
    EXPECT_EQ(r.CHIH, (std::vector<float>{bits(0x4102D8D8u), bits(0x4058630Fu), bits(0x41872ADDu)}));
}

}  // namespace
