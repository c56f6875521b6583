/*
 * Checks the CFAR detector in three steps: the scale derived from a false alarm probability, the
 * strict comparison of a cell with scale x sum / 56, and the cells that are tested at all.
 * MptCaCfarDetect fills a row-major byte vector, one entry per map cell, with 1 for a detection.
 * The last test compares it with MptCaCfarDirectSum on random maps to show that rounding does not
 * change a decision.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "MptTestMaps.h"
#include "dataprocess/algorithms/MptCaCfar.h"

TEST(MptCaCfar, ScaleOfFalseAlarmProbability) {
    // The values follow 56 x (pfa^(-1/56) - 1), the cell-averaging scale for 56 reference cells:
    // for 0.02 that is 56 x 0.0723554 = 4.0519.
    const struct {
        double pfa, alpha, tolerance;
    } cases[] = {{0.02, 4.0519034, 1e-7}, {0.01, 4.7998, 1e-4}, {0.05, 3.0773, 1e-4}, {0.1, 2.3506, 1e-4}};
    for (const auto& c : cases) EXPECT_NEAR(c.alpha, MptCaCfarScale(c.pfa), c.tolerance) << c.pfa;
    EXPECT_EQ(0.0, MptCaCfarScale(1.0));
    EXPECT_TRUE(std::isinf(MptCaCfarScale(0.0)));
    EXPECT_TRUE(std::isnan(MptCaCfarScale(-0.5)));
    EXPECT_TRUE(std::isnan(MptCaCfarScale(std::nan(""))));
}

TEST(MptCaCfar, StrictlyAboveTheThreshold) {
    const double alpha = MptCaCfarScale(0.02);
    // Multiplied and divided in this order to round as the threshold does for 56 ones; plain alpha
    // might differ in the last bit and miss exact equality.
    const double atThreshold = alpha * 56.0 / 56;
    const struct {
        double value;
        bool detected;
    } cases[] = {{4.06, true},
                 {4.05, false},
                 {atThreshold, false},
                 {std::nextafter(atThreshold, 10.0), true},
                 {std::numeric_limits<double>::quiet_NaN(), false}};
    for (const auto& c : cases) {
        // In a 9 x 9 map the centre is the only cell with four cells on every side.
        CComplexMat map = FilledMap(9, 9, 1.0);
        map.SetOneValue(4, 4, c.value, 0.0);
        std::vector<uint8_t> detected;
        MptCaCfarDetect(map, alpha, 0, 1000, detected);
        ASSERT_EQ(81u, detected.size());
        EXPECT_EQ(c.detected, detected[4 * 9 + 4] == 1) << c.value;
    }
}

TEST(MptCaCfar, OnlyCellsFourInsideTheMapAndTheColumnsAsked) {
    CComplexMat map = FilledMap(12, 14, 0.0);
    std::vector<uint8_t> detected;
    // Every cell positive on a zero background: all tested cells detect with Pfa 1 scale 0.
    map = FilledMap(12, 14, 1.0);
    // Rows 4 to 7 and columns 4 to 9 are four inside, and the column range 6 to 100 narrows the
    // columns to 6 to 9.
    MptCaCfarDetect(map, 0.0, 6, 100, detected);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 14; ++c)
            EXPECT_EQ(r >= 4 && r <= 7 && c >= 6 && c <= 9, detected[r * 14 + c] == 1) << r << "," << c;
    // Eight rows are one too few for a tested cell. The vector still holds ones from the call
    // above, so stale results would show.
    for (int size : {8, 0}) {
        CComplexMat small = FilledMap(size, 20, 1.0);
        MptCaCfarDetect(small, 0.0, 0, 100, detected);
        for (uint8_t d : detected) EXPECT_EQ(0, d);
    }
    // A first column beyond the last selects nothing.
    MptCaCfarDetect(map, 0.0, 9, 8, detected);
    for (uint8_t d : detected) EXPECT_EQ(0, d);
}

// The slid sums decide like the direct 56-cell sum, also with large and uneven magnitudes and
// cells planted a rounding away from their threshold.
TEST(MptCaCfar, SlidSumsDecideLikeTheDirectSum) {
    std::mt19937_64 random(7);
    std::exponential_distribution<double> background(1.0);
    for (double magnitude : {1.0, 1e6, 1e-6}) {
        for (double pfa : {0.01, 0.1}) {
            const int rows = 40, cols = 57;
            CComplexMat map(rows, cols);
            for (int k = 0; k < map.Size(); ++k)
                map.buffer.GetArray()[k] = tagComplex{magnitude * background(random) * (k % 97 == 0 ? 1e4 : 1.0), 0.0};
            const double alpha = MptCaCfarScale(pfa);
            // Planted 9 apart, so no planted cell lies in another's window.
            for (int r = 4; r < rows - 4; r += 9)
                for (int c = 4; c < cols - 4; c += 9) {
                    const double threshold = alpha * MptCaCfarDirectSum(map.buffer.GetArray(), cols, r, c) / 56;
                    // An odd r + c puts the cell exactly on its threshold, which must not detect;
                    // an even one, such as (4, 4), puts it one double above, which must.
                    map.SetOneValue(r, c, (r + c) % 2 ? threshold : std::nextafter(threshold, 1e300), 0.0);
                }
            std::vector<uint8_t> detected;
            MptCaCfarDetect(map, alpha, 0, cols, detected);
            for (int r = 4; r < rows - 4; ++r)
                for (int c = 4; c < cols - 4; ++c) {
                    const double direct = alpha * MptCaCfarDirectSum(map.buffer.GetArray(), cols, r, c) / 56;
                    // Asserts at the first mismatch, since one wrong sum could make many later
                    // cells fail too.
                    ASSERT_EQ(map.GetOneValue(r, c).re > direct, detected[r * cols + c] == 1)
                        << magnitude << " " << pfa << " " << r << "," << c;
                }
        }
    }
}
