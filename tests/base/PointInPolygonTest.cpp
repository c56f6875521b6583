/*
 * Checks where a point lies relative to a polygon: 1 means inside, 0 on an edge or corner and -1
 * outside. The integer form takes an array of points and is exact, while the double form takes
 * separate x and y arrays and treats points close to an edge as lying on it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/base/PointInPolygon.h"

TEST(PointInPolygon, IntegerSquare) {
    const POINT square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    struct Case { int x, y, expected; } cases[] = {
        {5, 5, 1}, {5, 0, 0}, {10, 5, 0}, {15, 5, -1}, {0, 0, 0}, {0, 5, 0}, {5, 10, 0}, {-1, 5, -1}, {5, 11, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointInPolygonSides(c.x, c.y, square, 4), c.expected) << c.x << "," << c.y;
    // Fewer than three corners, or no array, enclose nothing and count as outside.
    EXPECT_EQ(IsPointInPolygonSides(5, 5, square, 2), -1);
    EXPECT_EQ(IsPointInPolygonSides(5, 5, nullptr, 4), -1);
}

TEST(PointInPolygon, IntegerTriangleAndWideCoordinates) {
    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    EXPECT_EQ(IsPointInPolygonSides(2, 2, triangle, 3), 1);
    // The long side is x + y = 10, so (5, 5) lies exactly on it and (6, 6) beyond it.
    EXPECT_EQ(IsPointInPolygonSides(5, 5, triangle, 3), 0);
    EXPECT_EQ(IsPointInPolygonSides(6, 6, triangle, 3), -1);
    // Products of these differences overflow 32 bits.
    const POINT big[] = {{-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 2000000000},
                         {-2000000000, 2000000000}};
    EXPECT_EQ(IsPointInPolygonSides(0, 0, big, 4), 1);
    // One edge is the diagonal y = x and the inside lies above it, so the three points fall
    // inside, on the edge and outside.
    const POINT slanted[] = {{-2000000000, -2000000000}, {2000000000, 2000000000}, {-2000000000, 2000000000}};
    EXPECT_EQ(IsPointInPolygonSides(-1000, 1000, slanted, 3), 1);
    EXPECT_EQ(IsPointInPolygonSides(1000, 1000, slanted, 3), 0);
    EXPECT_EQ(IsPointInPolygonSides(1000, -1000, slanted, 3), -1);
}

TEST(PointInPolygon, DoubleWithEdgeTolerance) {
    const double xs[] = {0, 10, 10, 0}, ys[] = {0, 0, 10, 10};
    // Distances of 0.2, 0.3 and 0.4 from an edge count as on it, from either side, but 0.6 does
    // not.
    struct Case { double x, y; int expected; } cases[] = {
        {5, 5, 1}, {9.7, 5, 0}, {10.4, 5, 0}, {15, 5, -1}, {0.2, 5, 0}, {9.4, 5, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPointInPolygonSides_Double(c.x, c.y, xs, ys, 4), c.expected) << c.x;
    EXPECT_EQ(IsPointInPolygonSides_Double(5, 5, xs, ys, 2), -1);
}
