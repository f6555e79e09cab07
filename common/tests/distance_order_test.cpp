// The distance order, the number of objects of a column and the square
// matrix built from a column.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "distance_order.h"

namespace kx {
namespace {

TEST(DistanceOrder, PairsOfFourObjects) {
    std::vector<std::pair<int, int>> seen;
    int last = 0;
    forEachPair(4, [&](int K, int I, int J) {
        EXPECT_EQ(K, last + 1);
        EXPECT_EQ(K, (I - 1) * (I - 2) / 2 + J);
        last = K;
        seen.emplace_back(I, J);
    });
    const std::vector<std::pair<int, int>> expected = {{2, 1}, {3, 1}, {3, 2}, {4, 1}, {4, 2}, {4, 3}};
    EXPECT_EQ(seen, expected);
}

TEST(DistanceOrder, ObjectsOfAColumn) {
    struct Case {
        int NDIST, n;
    } cases[] = {{1, 2}, {3, 3}, {6, 4}, {7, 4}, {9, 4}, {10, 5}, {4950, 100}, {4949, 99}, {31125, 250}};
    for (const Case& c : cases) EXPECT_EQ(objectsOf(c.NDIST), c.n) << c.NDIST;
}

TEST(DistanceOrder, SquareMatrixAndBackThroughLabels) {
    Vec<Real> col("D", 6), back("E", 6);
    for (int K = 1; K <= 6; ++K) col(K) = real(10 * K);
    Mat<Real> A("A", 4, 4);
    toSquare(col, 4, A);
    EXPECT_EQ(A(4, 2).f(), 50.0f);
    EXPECT_EQ(A(2, 4).f(), 50.0f);
    EXPECT_EQ(A(3, 3).f(), 0.0f);  // the diagonal is not set
    Vec<int> L("L", 4);
    for (int I = 1; I <= 4; ++I) L(I) = I;
    fromSquare(A, Span<int>(L), 4, back);
    for (int K = 1; K <= 6; ++K) EXPECT_EQ(back(K).f(), col(K).f());
    // Objects 1 and 4 exchanged: pair (2,1) now reads the distance of (2,4).
    L(1) = 4;
    L(4) = 1;
    fromSquare(A, Span<int>(L), 4, back);
    EXPECT_EQ(back(1).f(), 50.0f);
    EXPECT_EQ(back(4).f(), 40.0f);  // (4,1) reads (1,4)
}

}  // namespace
}  // namespace kx
