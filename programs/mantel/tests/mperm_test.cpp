// The Mantel permutation: the objects of the dependent matrix shuffled on
// from their last order, the column rebuilt in the distance order.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "mperm.h"
#include "random.h"

namespace kx {
namespace {

// Three objects, seed 1: the first draws are 0.016930906 and 0.89525390.
// I = 3: J = INT(0.0169 x 3) + 1 = 1, objects 3 and 1 exchange places;
// I = 2: J = INT(0.895 x 2) + 1 = 2, nothing moves.  The order is (3, 2, 1):
// pair (2,1) takes D(2,3), pair (3,1) D(1,3), pair (3,2) D(1,2).
TEST(MantelPermutation, ThreeObjectsByHand) {
    Vec<Real> X("X", 31125);
    X(1) = 10.0f;  // (2,1)
    X(2) = 20.0f;  // (3,1)
    X(3) = 30.0f;  // (3,2)
    MPERMStore s;
    RAND.seed(1);
    MPERM(s, X, 3);
    EXPECT_EQ(s.IA(1), 3);
    EXPECT_EQ(s.IA(2), 2);
    EXPECT_EQ(s.IA(3), 1);
    EXPECT_EQ(X(1).f(), 30.0f);
    EXPECT_EQ(X(2).f(), 20.0f);
    EXPECT_EQ(X(3).f(), 10.0f);
    // Two draws were made.
    RandState s1;
    s1.seed(1);
    const RandState after = ahead(s1, 2);
    EXPECT_EQ(RAND.word1, after.word1);
    EXPECT_EQ(RAND.word2, after.word2);
    EXPECT_EQ(RAND.word3, after.word3);
}

// Seven rows hold the pairs of four objects and one row more: rows 1 to 6
// are rebuilt from the kept matrix every call, row 7 keeps its value, and
// after any number of calls rows 1 to 6 hold the observed values in another
// order.  Each call shuffles the order the previous one left.
TEST(MantelPermutation, RowsOfTheObjectsOnlyAndCumulativeOrders) {
    Vec<Real> X("X", 31125);
    const float observed[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    for (int K = 1; K <= 6; ++K) X(K) = observed[K - 1];
    X(7) = 99.0f;
    MPERMStore s;
    RAND.seed(4321);
    RandState reference = RAND;
    std::vector<int> order = {1, 2, 3, 4};
    for (int call = 1; call <= 25; ++call) {
        MPERM(s, X, 4);
        std::vector<Real> r(3);
        for (Real& x : r) x = RANDOM(reference);
        // The same exchanges on the order kept here.
        for (int I = 4; I >= 2; --I) {
            int J = ifix(r[std::size_t(4 - I)] * real(I)) + 1;
            if (J > I) J = I;
            std::swap(order[std::size_t(I - 1)], order[std::size_t(J - 1)]);
        }
        for (int I = 1; I <= 4; ++I) EXPECT_EQ(s.IA(I), order[std::size_t(I - 1)]);
        EXPECT_EQ(X(7).f(), 99.0f);
        std::vector<float> now;
        for (int K = 1; K <= 6; ++K) now.push_back(X(K).f());
        std::sort(now.begin(), now.end());
        EXPECT_TRUE(std::equal(now.begin(), now.end(), observed));
        // Pair (4,2) of the new order is the pair of objects IA(4), IA(2).
        const int a = std::max(order[3], order[1]), b = std::min(order[3], order[1]);
        EXPECT_EQ(X(5).f(), observed[(a - 1) * (a - 2) / 2 + b - 1]);
    }
}

}  // namespace
}  // namespace kx
