/*
 * Checks the integer rectangle helpers with small hand-worked cases: building, moving, scaling,
 * comparing, intersecting and placing text in a box. Right and bottom are edges, not sizes, so a
 * width is right minus left.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/base/RectHelpers.h"

namespace {
// Returns an assertion result instead of a bool so that a failure prints the actual edges.
testing::AssertionResult Is(const RECT& r, int l, int t, int rt, int b) {
    if (r.left == l && r.top == t && r.right == rt && r.bottom == b) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}
}  // namespace

TEST(RectHelpers, BasicEdges) {
    RECT r;
    // The returned 11 equals the right edge, 1 + 10.
    EXPECT_EQ(SetRectXY(&r, 1, 2, 10, 20), 11);
    EXPECT_TRUE(Is(r, 1, 2, 11, 22));
    RECT rel;
    GetRelativeRect(&r, &rel);
    EXPECT_TRUE(Is(rel, 0, 0, 10, 20));
    POINT p;
    SetPointXY(&p, -3, 4);
    EXPECT_EQ(p.x, -3);
    EXPECT_EQ(p.y, 4);

    RECT moved = {0, 0, 10, 10};
    // Despite the name, all edges shift by the same offset and the size stays 10 by 10.
    InflatRect(&moved, 2, 3);
    EXPECT_TRUE(Is(moved, 2, 3, 12, 13));
    RECT scaled = {1, 1, 3, 3};
    // The edges become 1.5, 0.5, 4.5 and 1.5, and lose their fractions.
    ScaleRect(&scaled, 1.5, 0.5);
    EXPECT_TRUE(Is(scaled, 1, 0, 4, 1));
    RECT negative = {-3, -3, 3, 3};
    ScaleRect(&negative, 0.5, 0.5);
    EXPECT_TRUE(Is(negative, -1, -1, 1, 1));  // toward zero
    // Products beyond the int range must stop at its limits.
    RECT huge = {1, 1, 1, 1};
    ScaleRect(&huge, 1e300, -1e300);
    EXPECT_TRUE(Is(huge, INT_MAX, INT_MIN, INT_MAX, INT_MIN));

    RECT a = {1, 2, 3, 4}, b = {1, 2, 3, 4}, c = {1, 2, 3, 5};
    EXPECT_EQ(IsRectEqual(&a, &b), 1);
    EXPECT_EQ(IsRectEqual(&a, &c), 0);
}

TEST(RectHelpers, Intersection) {
    // The last rectangle is the expected result. Without overlap, left and top are pulled back to
    // right and bottom: in the first case left would be 20 but right is 10, so both are 10.
    struct Case { RECT a, b, out; } cases[] = {
        {{0, 0, 10, 10}, {20, 20, 30, 30}, {10, 10, 10, 10}},
        {{0, 0, 10, 10}, {5, 5, 30, 30}, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},
        {{20, 0, 30, 10}, {0, 0, 10, 10}, {10, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        RECT out;
        BoundRect(&out, &c.a, &c.b);
        EXPECT_TRUE(Is(out, c.out.left, c.out.top, c.out.right, c.out.bottom));
    }
}

TEST(RectHelpers, TextPlacement) {
    const RECT box = {0, 0, 100, 50};
    // Centring 20 in 100 starts at (100 - 20) / 2 = 40. For a width of 21 the start 39.5 becomes
    // 39. Text larger than the box is cut to it.
    struct Case { int width, height, flags; RECT out; } cases[] = {
        {20, 10, TEXT_RECT_HCENTER | TEXT_RECT_VCENTER, {40, 20, 60, 30}},
        {20, 10, TEXT_RECT_RIGHT | TEXT_RECT_BOTTOM, {80, 40, 100, 50}},
        {200, 10, TEXT_RECT_HCENTER | TEXT_RECT_VCENTER, {0, 20, 100, 30}},
        {20, 10, 0, {0, 0, 20, 10}},
        {20, 10, TEXT_RECT_HCENTER | TEXT_RECT_RIGHT, {40, 0, 60, 10}},  // centre wins
        {21, 11, TEXT_RECT_HCENTER | TEXT_RECT_VCENTER, {39, 19, 60, 30}},
        {20, 100, TEXT_RECT_BOTTOM, {0, 0, 20, 50}},
    };
    for (const Case& c : cases) {
        RECT out;
        GetTextRectByDirect(&box, c.width, c.height, c.flags, &out);
        EXPECT_TRUE(Is(out, c.out.left, c.out.top, c.out.right, c.out.bottom)) << c.width << "x" << c.height << " " << c.flags;
    }
    GetTextRectByDirect(&box, 1, 1, 0, nullptr);
}
