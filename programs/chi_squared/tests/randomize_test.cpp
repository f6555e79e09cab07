// The fast randomizations against the straightforward loop: the same
// listing, the same counters bit for bit and the same draws, for tables of
// every shape the fast form treats apart, on several thread counts and
// batch sizes.
#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

#include "habitat.h"
#include "random.h"

namespace {

using namespace kx;
using namespace kx::chisq;

struct Shape {
    const char* name;
    std::vector<int> sizes;  // samples in each group
    int NDVAR;
    int top;     // counts run from 0 to top-1
    int NRAND, ISKIP;
    int zeroGroup = 0;       // a group whose counts are all 0 (0: none)
    bool zeroRows = false;   // every seventh sample without counts
    bool negative = false;   // one negative count
};

// A table of the given shape with counts from a fixed recipe.
std::unique_ptr<Table> table(const Shape& s) {
    auto t = std::make_unique<Table>();
    t->NDVAR = s.NDVAR;
    t->NGROUP = static_cast<int>(s.sizes.size());
    int R = 0;
    for (int K = 1; K <= t->NGROUP; ++K) {
        t->NB(K) = static_cast<Int2>(R);
        t->NL(K) = static_cast<Int2>(s.sizes[K - 1]);
        for (int n = 0; n < s.sizes[K - 1]; ++n) {
            ++R;
            t->S1(R) = K;
            for (int J = 1; J <= s.NDVAR; ++J) {
                int v = (R * 131 + J * 71 + R * J * 17) % s.top;
                if (K == s.zeroGroup || (s.zeroRows && R % 7 == 0)) v = 0;
                t->FREQ(R, J) = static_cast<Int2>(v);
            }
        }
    }
    t->NCASE = R;
    if (s.negative) t->FREQ(2, 1) = -3;
    return t;
}

struct Outcome {
    std::vector<std::pair<int, std::uint32_t>> rows;
    std::vector<std::uint32_t> counters;
    RandState after;
};

Outcome randomize(const Table& t, const Shape& s, const Plan* plan) {
    ChiSquared obs;
    CHILL(obs.CHITOT, obs.CHIM, obs.CHIH, t.FREQ, t.NGROUP, t.NL, t.NDVAR);
    Counters c(t.NGROUP, t.NDVAR);
    Outcome o;
    auto row = [&o](int IRAND, Real CHITOT) { o.rows.emplace_back(IRAND, std::bit_cast<std::uint32_t>(CHITOT.f())); };
    RAND.seed(4321);
    if (plan) {
        randomizeFast(t, obs, s.NRAND, s.ISKIP, c, row, *plan);
    } else {
        randomizePlain(t, obs, s.NRAND, s.ISKIP, c, row);
    }
    o.counters.push_back(std::bit_cast<std::uint32_t>(c.total.f()));
    for (int K = 1; K <= t.NGROUP; ++K) o.counters.push_back(std::bit_cast<std::uint32_t>(c.PRH(K).f()));
    for (int J = 1; J <= t.NDVAR; ++J) o.counters.push_back(std::bit_cast<std::uint32_t>(c.PRT(J).f()));
    o.after = RAND;
    return o;
}

class FastAsPlain : public ::testing::TestWithParam<Shape> {};

TEST_P(FastAsPlain, SameOnAnyNumberOfThreads) {
    const Shape& s = GetParam();
    auto t = table(s);
    const Outcome plain = randomize(*t, s, nullptr);
    // The listing has every ISKIP-th randomization and the counters moved:
    // the comparison below is not between two empty results.
    // (the multiples of ISKIP from 2 to NRAND).
    ASSERT_EQ(plain.rows.size(), static_cast<std::size_t>(s.NRAND / s.ISKIP - (s.ISKIP == 1 ? 1 : 0)));
    std::size_t moved = 0;
    for (std::uint32_t v : plain.counters) moved += v != std::bit_cast<std::uint32_t>(1.0f);
    ASSERT_GT(moved, 0u);
    for (Plan plan : {Plan{1, 512}, Plan{2, 1}, Plan{3, 7}, Plan{8, 64}}) {
        const Outcome fast = randomize(*t, s, &plan);
        const std::string where = "threads " + std::to_string(plan.threads) + ", batch " + std::to_string(plan.batch);
        EXPECT_EQ(fast.rows, plain.rows) << where;
        EXPECT_EQ(fast.counters, plain.counters) << where;
        EXPECT_EQ(fast.after.word1, plain.after.word1) << where;
        EXPECT_EQ(fast.after.word2, plain.after.word2) << where;
        EXPECT_EQ(fast.after.word3, plain.after.word3) << where;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Randomize, FastAsPlain,
    ::testing::Values(
        // Groups of different sizes: nine groups, eight of them side by
        // side and one alone.
        Shape{"UnequalGroups", {3, 5, 2, 8, 4, 1, 6, 3, 5}, 11, 9, 200, 7},
        // Sixteen groups, all side by side; a group and some samples
        // without counts.
        Shape{"EmptyGroupAndSamples", {4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3}, 5, 4, 150, 3, 5, true},
        // A single category: nothing but zeros beyond it.
        Shape{"OneCategory", {5, 6, 4}, 1, 12, 120, 1},
        // Eight categories exactly, seven groups, none side by side.
        Shape{"EightCategories", {2, 3, 2, 3, 2, 3, 2}, 8, 20, 100, 9},
        // Group totals beyond 2**24, where single precision rounds them:
        // summed in order, as the straightforward loop sums them.
        Shape{"LargeTotals", {40, 45, 38}, 49, 32767, 60, 4},
        // A negative count: the straightforward loop is taken.
        Shape{"NegativeCount", {4, 4, 4}, 3, 6, 50, 5, 0, false, true},
        // The largest table: 1,000 samples of 49 categories in 100 groups.
        Shape{"Limits", std::vector<int>(100, 10), 49, 7, 24, 2}),
    [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
