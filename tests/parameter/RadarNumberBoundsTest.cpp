/*
 * Runs three integer helpers over tables of input and expected result: a chip count held within 0
 * to 4, a double turned into an int, and a divisor raised to at least 1. Each check prints its
 * input, so a failing row can be found.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "dataprocess/parameter/RadarNumberBounds_internal.h"

TEST(RadarNumberBounds, BoundedChipCount) {
    const int cases[][2] = {{INT_MIN, 0}, {-1, 0}, {0, 0}, {1, 1},      {3, 3},
                            {4, 4},       {5, 4},  {7, 4}, {INT_MAX, 4}};
    for (const auto& c : cases) EXPECT_EQ(RadarParameter_GetBoundedChipCount(c[0]), c[1]) << c[0];
}

TEST(RadarNumberBounds, DoubleToIntTruncatesAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        int result;
    };
    // A plain cast of 1e300, infinity or NaN to int is undefined behaviour, so these rows pin
    // defined results. -2147483647.9 truncates to -2147483647 and is not saturated.
    const Case cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {2147483646.9, 2147483646},
        {2147483647.0, INT_MAX},
        {2147483647.5, INT_MAX},
        {1e300, INT_MAX},
        {inf, INT_MAX},
        {-2147483648.0, INT_MIN},
        {-2147483648.9, INT_MIN},
        {-2147483647.9, -2147483647},
        {-1e300, INT_MIN},
        {-inf, INT_MIN},
        {std::nan(""), 0},
        {-std::nan(""), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(RadarParameter_DoubleToInt(c.value), c.result) << c.value;
}

TEST(RadarNumberBounds, PositiveDivisor) {
    const int cases[][2] = {{INT_MIN, 1}, {-3, 1}, {0, 1}, {1, 1}, {2, 2}, {INT_MAX, INT_MAX}};
    for (const auto& c : cases) EXPECT_EQ(RadarParameter_PositiveDivisor(c[0]), c[1]) << c[0];
}
