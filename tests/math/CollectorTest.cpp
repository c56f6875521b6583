/*
 * Exercises two collectors that gather values under an index and publish them on request. Updates
 * go into running values, and UpdateResultValue or UpdateResult must be called before the result
 * getters show them. The tests cover rejected start arguments, indices out of range, entries that
 * received nothing, and the state after StopCollection.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "dataprocess/math/CRadarDataCollector.h"
#include "dataprocess/math/CRadarSNRCollector.h"

namespace {

TEST(CRadarDataCollector, SnapshotOfCountsAveragesAndExtremes) {
    CRadarDataCollector c;
    c.StartCollection(3);
    c.UpdateValue(1, 5.0);
    c.UpdateValue(1, -2.0);
    c.UpdateValue(3, 9.0);   // out of range
    c.UpdateValue(-1, 9.0);  // out of range
    EXPECT_EQ(c.GetCurrentCollectCount(1), 2);
    EXPECT_EQ(c.GetCurrentAvgValue(1), 1.5);
    // The running minimum of an empty index reads as 0, while its published minimum and maximum
    // keep the start values DBL_MAX and -DBL_MAX. A reader of the results must check the count
    // first.
    EXPECT_EQ(c.GetCurrentMinValue(0), 0.0);  // nothing arrived for index 0
    c.UpdateResultValue();

    ASSERT_NE(c.GetResultCollectCount(), nullptr);
    EXPECT_EQ(c.GetResultCollectCount()[1], 2);
    EXPECT_EQ(c.GetResultInsValue()[1], -2.0);
    EXPECT_EQ(c.GetResultAvgValue()[1], 1.5);
    EXPECT_EQ(c.GetResultMinValue()[1], -2.0);
    EXPECT_EQ(c.GetResultMaxValue()[1], 5.0);
    EXPECT_EQ(c.GetResultCollectCount()[0], 0);
    EXPECT_EQ(c.GetResultAvgValue()[0], 0.0);
    EXPECT_EQ(c.GetResultMinValue()[0], DBL_MAX);
    EXPECT_EQ(c.GetResultMaxValue()[0], -DBL_MAX);
    EXPECT_EQ(c.GetResultCollectCount()[2], 0);
    EXPECT_EQ(c.GetCurrentCollectCount(1), 0);  // the snapshot restarted the current values

    c.StopCollection();
    EXPECT_EQ(c.GetResultAvgValue(), nullptr);
    // Stopping drops the result arrays but not the configured count.
    EXPECT_EQ(c.GetCollectionArrayCount(), 3);
    c.StartCollection(0);
    EXPECT_EQ(c.GetResultCollectCount(), nullptr);
    c.UpdateValue(0, 1.0);
    EXPECT_EQ(c.GetCurrentCollectCount(0), 0);
}

TEST(CRadarSNRCollector, StartRules) {
    CRadarSNRCollector s;
    // The third argument must lie above 0 and below the second: for 8 bins, both 0 and 8 are
    // refused. A refused start leaves the channel count at 0.
    const int bad[][3] = {{2, 8, 8}, {2, 8, 0}, {0, 8, 4}, {2, 0, 1}, {2, 8, -1}};
    for (const auto& args : bad) {
        s.StartCollection(args[0], args[1], args[2]);
        EXPECT_EQ(s.GetChannelCount(), 0);
    }
    s.StartCollection(2, 8, 4);
    EXPECT_EQ(s.GetChannelCount(), 2);
}

TEST(CRadarSNRCollector, MeansNoiseFloorAndIgnoredCells) {
    CRadarSNRCollector s;
    s.StartCollection(2, 8, 4);
    const double means[8] = {1, 1, 1, 1, 2, 2, 4, 4};
    CComplexMat frame(2, 8, 1, 0, 0);
    for (int b = 0; b < 8; ++b) {
        // The two rows lie 0.5 below and above the wanted mean, so averaging over rows gives it
        // back exactly.
        frame.SetOneValue(0, b, means[b] - 0.5, 0);
        frame.SetOneValue(1, b, means[b] + 0.5, 0);
    }
    s.UpdateSNRInfo(1, frame);
    s.UpdateSNRInfo(2, frame);   // no such channel
    s.UpdateSNRInfo(-1, frame);  // no such channel
    s.UpdateResult();
    double* row = nullptr;
    double noise = -1;
    s.GetResult(1, row, noise);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(std::vector<double>(row, row + 8), std::vector<double>(means, means + 8));
    // The noise is the mean of the last four bins: (2 + 2 + 4 + 4) / 4 = 3.
    EXPECT_EQ(noise, 3.0);

    CComplexMat nothing(1, 8, 1, -1.0, 0);  // non-positive real parts are skipped
    // Positive but tiny, and still ignored: counting it would pull the mean of bin 3 below 1.
    nothing.SetOneValue(0, 3, 1e-16, 0);
    s.UpdateSNRInfo(1, nothing);
    s.UpdateResult();
    s.GetResult(1, row, noise);
    EXPECT_EQ(row[3], 1.0);  // keeps its earlier mean
    s.GetResult(0, row, noise);
    EXPECT_EQ(row[0], 0.0);

    // A frame wider than the bins only touches the first bins of its own channel.
    CComplexMat wide(1, 12, 1, 10.0, 0);
    // Columns 8 to 11 have no bin; written on regardless, they could spill into channel 1, whose
    // first bin is checked below.
    s.UpdateSNRInfo(0, wide);
    s.UpdateResult();
    s.GetResult(0, row, noise);
    EXPECT_EQ(std::vector<double>(row, row + 8), std::vector<double>(8, 10.0));
    s.GetResult(1, row, noise);
    EXPECT_EQ(row[0], 1.0);

    s.StopCollection();
    double* untouched = nullptr;
    s.GetResult(0, untouched, noise);
    EXPECT_EQ(untouched, nullptr);
}

}  // namespace
