/*
 * Tests the drawing of a curve through a list of points as a sequence of grid pixels. Points
 * travel in pointer lists as packed coordinates, so helpers pack the input, run the function and
 * unpack the output. An optional mask with one byte per cell suppresses pixels already drawn,
 * within one curve or across several that share it. Other tests cover clipping to the grid,
 * unusable input and coordinates near the integer limits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/math/GetBezierPoint.h"

namespace {
using Pixels = std::vector<std::pair<int, int>>;

const void* PackPoint(int x, int y) {
    // x fills the low 32 bits and y the high ones. Going through uint32_t matters for a negative
    // x: -3 becomes 0xFFFFFFFD, whereas direct widening would also set the bits of y. The pointer
    // is only a container and is never dereferenced.
    const uint64_t v = (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32) | static_cast<uint32_t>(x);
    return reinterpret_cast<const void*>(static_cast<uintptr_t>(v));
}

Pixels Unpack(CPtrCtrl& list) {
    Pixels out;
    for (int i = 0; i < list.GetCount(); ++i) {
        const uint64_t v = reinterpret_cast<uintptr_t>(list.GetAt(i));
        // The casts to int32_t bring the sign back, so 0xFFFFFFFD reads as -3 again.
        out.emplace_back(static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(v >> 32));
    }
    return out;
}

Pixels Rasterise(const Pixels& points, int width, int height, char* mask) {
    CPtrArrayCtrl in, out;
    for (const auto& p : points) in.AddData(PackPoint(p.first, p.second), -1);
    GetBezierPoint(&in, &out, width, height, mask);
    return Unpack(out);
}

Pixels WithCleanMask(const Pixels& points, int width, int height) {
    std::vector<char> mask(static_cast<size_t>(width) * height, 0);
    return Rasterise(points, width, height, mask.data());
}
} // namespace

TEST(GetBezierPoint, ExactSampleSequences) {
    // The last sample of (0,0)-(3,0) is taken at t = 1.1e-16, the remainder of 1 - 3 * (1/3).
    EXPECT_EQ((Pixels{{0, 0}, {1, 0}, {2, 0}, {3, 0}}), WithCleanMask({{0, 0}, {3, 0}}, 10, 10));
    // The doubled start point counts once, so the samples still advance evenly. The Manhattan
    // distance of 10 gives 11 samples half a pixel apart; the mask reduces them to 6 pixels, and
    // the run without a mask below shows the repeats.
    EXPECT_EQ((Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}),
              WithCleanMask({{0, 0}, {0, 0}, {5, 5}}, 10, 10));
    EXPECT_EQ((Pixels{{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 2}, {2, 2}, {3, 3}, {4, 4}, {4, 4}, {5, 5}, {5, 5}}),
              Rasterise({{0, 0}, {0, 0}, {5, 5}}, 10, 10, nullptr));
    // The middle point lies on the drawn curve. As a plain quadratic control point it would lift
    // the curve only to y = 1.
    EXPECT_EQ((Pixels{{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 1}, {7, 1}, {8, 0}}),
              WithCleanMask({{0, 0}, {4, 2}, {8, 0}}, 10, 10));
}

TEST(GetBezierPoint, TooFewPointsOrNoListsAppendNothing) {
    EXPECT_TRUE(WithCleanMask({{1, 1}}, 10, 10).empty());
    EXPECT_TRUE(WithCleanMask({}, 10, 10).empty());
    // Two equal points are as good as one, and no curve is drawn.
    EXPECT_TRUE(WithCleanMask({{2, 2}, {2, 2}}, 10, 10).empty());
    CPtrArrayCtrl list;
    list.AddData(PackPoint(0, 0), -1);
    list.AddData(PackPoint(3, 0), -1);
    GetBezierPoint(&list, nullptr, 10, 10, nullptr);
    GetBezierPoint(nullptr, &list, 10, 10, nullptr);
    EXPECT_EQ(2, list.GetCount());
}

TEST(GetBezierPoint, KeepsOnlySamplesInsideTheGrid) {
    // The full line from (-3, 2) to (6, 2) without a grid limit, then clipped to 4 x 3.
    const Pixels all = Rasterise({{-3, 2}, {6, 2}}, INT_MAX, INT_MAX, nullptr);
    // The samples lie one pixel apart, so the mask has no repeats to remove and filtering by
    // position alone gives the expected list.
    Pixels inside;
    for (const auto& p : all)
        if (p.first >= 0 && p.first < 4 && p.second >= 0 && p.second < 3) inside.push_back(p);
    // These two checks make sure that clipping keeps some samples and drops others; otherwise the
    // comparison would prove little.
    ASSERT_FALSE(inside.empty());
    ASSERT_LT(inside.size(), all.size());
    std::vector<char> mask(4 * 3, 0);
    EXPECT_EQ(inside, Rasterise({{-3, 2}, {6, 2}}, 4, 3, mask.data()));
    // Nothing at all when the grid has no cells.
    EXPECT_TRUE(Rasterise({{0, 0}, {3, 0}}, 0, 10, nullptr).empty());
    EXPECT_TRUE(Rasterise({{0, 0}, {3, 0}}, -5, 10, nullptr).empty());
}

TEST(GetBezierPoint, SharedMaskEmitsTheCrossingPixelOnce) {
    const Pixels down = {{0, 0}, {8, 8}}, up = {{0, 8}, {8, 0}};
    const Pixels upAlone = Rasterise(up, 9, 9, nullptr);
    // Establishes that the rising line does pass (4, 4) by itself, so its absence later can only
    // come from the mask.
    ASSERT_NE(upAlone.end(), std::find(upAlone.begin(), upAlone.end(), std::make_pair(4, 4)));

    std::vector<char> mask(9 * 9, 0);
    // The order matters: the falling line runs first and claims the shared pixel in the mask.
    const Pixels first = Rasterise(down, 9, 9, mask.data());
    const Pixels second = Rasterise(up, 9, 9, mask.data());
    // The second curve gives its own samples in order, less repeats and less what the first drew.
    Pixels expected;
    for (const auto& p : upAlone)
        if (std::find(expected.begin(), expected.end(), p) == expected.end() &&
            std::find(first.begin(), first.end(), p) == first.end())
            expected.push_back(p);
    EXPECT_EQ(expected, second);
    EXPECT_NE(first.end(), std::find(first.begin(), first.end(), std::make_pair(4, 4)));
    EXPECT_EQ(second.end(), std::find(second.begin(), second.end(), std::make_pair(4, 4)));
    EXPECT_EQ(1, mask[4 + 4 * 9]);
    EXPECT_EQ(0, mask[1 + 4 * 9]);
}

TEST(GetBezierPoint, PointsNearTheIntegerLimitDoNotOverflow) {
    // Their sums and Manhattan distance pass 32 bits. The curve is the one of the same points
    // near the origin, moved.
    const int dx = INT_MAX - 30, dy = INT_MAX - 30;
    // The points near the origin keep their sums small, so this run gives a reference whose pixels
    // only need shifting by dx and dy.
    const Pixels nearOrigin = Rasterise({{10, 10}, {14, 7}, {11, 12}}, INT_MAX, INT_MAX, nullptr);
    const Pixels far = Rasterise({{10 + dx, 10 + dy}, {14 + dx, 7 + dy}, {11 + dx, 12 + dy}}, INT_MAX, INT_MAX, nullptr);
    ASSERT_EQ(nearOrigin.size(), far.size());
    for (size_t i = 0; i < far.size(); ++i)
        EXPECT_EQ(std::make_pair(nearOrigin[i].first + dx, nearOrigin[i].second + dy), far[i]) << i;
    // With a mask on a grid that cannot hold them: nothing, and no wild index.
    std::vector<char> mask(100, 0);
    // The mask has just 100 cells, so a sample must be tested against the grid before its
    // coordinates form an index. The second call does the same on the negative side.
    EXPECT_TRUE(Rasterise({{INT_MAX - 4, INT_MAX - 2}, {INT_MAX, INT_MAX - 5}}, 10, 10, mask.data()).empty());
    EXPECT_TRUE(Rasterise({{INT_MIN, INT_MIN}, {INT_MIN + 3, INT_MIN + 1}}, 10, 10, mask.data()).empty());
}
