#include <gtest/gtest.h>

#include <vector>

#include "common/base/SmoothData.h"

TEST(SmoothData, ReplacesASpikeByTheLineBetweenItsNeighbours) {
    const std::vector<double> in = {1, 1, 1, 9, 1, 1, 1};
    std::vector<double> out(in.size(), -1);
    EXPECT_EQ(SmoothData(in.data(), out.data(), 7, 2), 1);
    EXPECT_EQ(out, std::vector<double>(7, 1.0));
    EXPECT_EQ(in[3], 9);
}

TEST(SmoothData, NoReliableStretch) {
    const std::vector<double> in = {1, 9, 1, 9, 1, 9};
    std::vector<double> out(in.size(), -1);
    EXPECT_EQ(SmoothData(in.data(), out.data(), 6, 2), 0);
    EXPECT_EQ(out, std::vector<double>(6, -1));
    EXPECT_EQ(SmoothData(in.data(), out.data(), 2, 2), 0);
    EXPECT_EQ(SmoothData(nullptr, out.data(), 6, 2), 0);
}

TEST(SmoothData, GapsAtBothEndsContinueTheAcceptedSteps) {
    // A ramp with a jump before the reliable stretch and one at the end.
    const std::vector<double> in = {20, 2, 3, 4, 5, 6, 7, 8, 9, 30};
    std::vector<double> out(in.size(), -1);
    const int result = SmoothData(in.data(), out.data(), 10, 2);
    EXPECT_EQ(result, 1);
    EXPECT_DOUBLE_EQ(out[0], 1);   // continues the first accepted step leftwards
    EXPECT_DOUBLE_EQ(out[9], 10);  // continues the last accepted step
    for (int i = 1; i < 9; ++i) EXPECT_DOUBLE_EQ(out[i], in[i]) << i;
}

TEST(SmoothData, TooManyReplacementsReturnZero) {
    // The spikes never settle again: the gap runs to the end, six of nine samples replaced.
    const std::vector<double> in = {1, 1, 1, 100, 1, 100, 1, 100, 1};
    std::vector<double> out(in.size(), -1);
    EXPECT_EQ(SmoothData(in.data(), out.data(), 9, 2), 0);
    EXPECT_EQ(out, std::vector<double>(9, 1.0));
}
