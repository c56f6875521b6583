#include <gtest/gtest.h>

#include <cmath>

#include "MptTestMaps.h"
#include "dataprocess/algorithms/DetectRangeDopplerPeaks.h"

namespace {
CellList Detect(const CComplexMat& map, int gateMin, int gateMax, int rate, double pfa = 0.02) {
    CPtrListCtrl peaks;
    peaks.AddData(PackMptCell(99, 99));  // the list is emptied first
    DetectRangeDopplerPeaks(map, gateMin, gateMax, rate, pfa, &peaks);
    return Cells(peaks);
}

// Seven peaks in range column 10, one weak in column 20, one strong in 16; all 5 rows apart
// so that no peak sits in another's reference cells.
CComplexMat ColumnsMap() {
    CComplexMat map = FilledMap(48, 32, 1.0);
    for (int k = 0; k < 7; ++k) map.SetOneValue(5 + 5 * k, 10, 20.0 + 10 * k, 0.0);
    map.SetOneValue(12, 20, 10.0, 0.0);
    map.SetOneValue(40, 16, 100.0, 0.0);
    return map;
}
} // namespace

TEST(DetectRangeDopplerPeaks, FivePerColumnAboveTheMeanColumnsInOrder) {
    // Mean of the nine peaks: (350 + 10 + 100) / 9 = 51.1.
    EXPECT_EQ((CellList{{35, 10}, {30, 10}, {25, 10}, {40, 16}}), Detect(ColumnsMap(), 0, 100, 1));
    // Gates select the columns searched, and the mean is of the peaks found there.
    const struct {
        int gateMin, gateMax;
        CellList peaks;
    } gates[] = {
        {10, 10, {{35, 10}, {30, 10}, {25, 10}}},  // mean 50; 40 and 20 fall below it, 5 per column
        {11, 20, {{40, 16}}},                      // mean 55
        {16, 16, {}},                              // a lone peak is never above the mean
        {17, 9, {}},
        {-5, 4, {}},
    };
    for (const auto& g : gates) EXPECT_EQ(g.peaks, Detect(ColumnsMap(), g.gateMin, g.gateMax, 1)) << g.gateMin;
}

TEST(DetectRangeDopplerPeaks, InterpolatedColumnsCountFractionsOfABin) {
    // Vertex at 12.3 (0.5 x (2 - 8) / (2 - 20 + 8)); the right neighbour, 8, is detected too but
    // is no maximum along the range, so it goes once the rate is above 1.
    CComplexMat map = FilledMap(30, 30, 1.0);
    map.SetOneValue(8, 11, 2.0, 0.0);
    map.SetOneValue(8, 12, 10.0, 0.0);
    map.SetOneValue(8, 13, 8.0, 0.0);
    map.SetOneValue(20, 20, 5.0, 0.0);
    const struct {
        int rate;
        CellList peaks;
    } cases[] = {
        {1, {{8, 12}, {8, 13}}},  // 5 falls below the mean of 10, 8 and 5
        {2, {{8, 25}}},  // mean of 10 and 5
        {4, {{8, 49}}},
        {0, {{8, 12}, {8, 13}}},  // rates below 1 count as 1
        {-3, {{8, 12}, {8, 13}}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.peaks, Detect(map, 0, 100, c.rate)) << c.rate;
}

TEST(DetectRangeDopplerPeaks, OnlyCellsFourInsideALargeEnoughMap) {
    // A weaker peak at (10, 10) keeps the mean below the strong one when that is found (a lone
    // peak is never above the mean).
    const struct {
        int rows, cols, row, col;
        bool found;
    } cases[] = {
        {8, 20, 4, 10, false}, {20, 8, 10, 4, false},  {20, 20, 3, 10, false}, {20, 20, 16, 10, false},
        {20, 20, 10, 3, false}, {20, 20, 10, 16, false}, {20, 20, 4, 4, true},   {20, 20, 15, 15, true},
    };
    for (const auto& c : cases) {
        CComplexMat map = FilledMap(c.rows, c.cols, 1.0);
        map.SetOneValue(c.row, c.col, 50.0, 0.0);
        if (c.rows == 20 && c.cols == 20) map.SetOneValue(10, 10, 10.0, 0.0);
        EXPECT_EQ((c.found ? CellList{{c.row, c.col}} : CellList{}), Detect(map, 0, 100, 1))
            << c.rows << "x" << c.cols << " " << c.row << "," << c.col;
    }
}

TEST(DetectRangeDopplerPeaks, BadInputGivesNoPeaksOrAllTheArithmeticAllows) {
    CComplexMat empty;
    EXPECT_TRUE(Detect(empty, 0, 100, 1).empty());
    EXPECT_TRUE(Detect(FilledMap(1, 40, 5.0), 0, 100, 1).empty());
    for (double pfa : {0.0, -1.0, std::nan("")}) EXPECT_TRUE(Detect(ColumnsMap(), 0, 100, 1, pfa).empty()) << pfa;
    // Pfa 1 makes every positive cell a detection; the top-5 and mean rules still hold.
    const CellList all = Detect(ColumnsMap(), 0, 100, 1, 1.0);
    EXPECT_EQ((CellList{{35, 10}, {30, 10}, {25, 10}, {20, 10}, {15, 10}, {40, 16}, {12, 20}}), all);
    DetectRangeDopplerPeaks(ColumnsMap(), 0, 100, 1, 0.02, nullptr);
}
