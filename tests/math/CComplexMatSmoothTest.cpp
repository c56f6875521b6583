/*
 * Tests the moving-window mean of CComplexMat, in the form that writes to a given matrix and the
 * form that returns a new one. Small cases are worked out by hand, larger random ones are sent to
 * numpy as a batch, and the rest cover refused arguments and a destination that shares its cells
 * with the source. A mode selects which part is smoothed, and the part not selected is copied
 * unchanged.
 */
#include <gtest/gtest.h>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"

namespace {
// Fills the cells in storage order with k + 1 and its negative as imaginary part, so a mix-up of
// the two parts shows in the sign.
CComplexMat OneToNine() {
    CComplexMat m(3, 3);
    for (int k = 0; k < 9; ++k) m.buffer.GetArray()[k] = tagComplex{k + 1.0, -(k + 1.0)};
    return m;
}
} // namespace

TEST(CComplexMatSmooth, ClippedWindowOnThreeByThree) {
    const CComplexMat m = OneToNine();
    CComplexMat dst(3, 3, 1, 0.0, 0.0);
    m.SmoothTo(dst, 3, 3, MATRIX_VALUE_REAL);
    EXPECT_EQ(3.0, dst.GetOneValue(0, 0).re); // mean of 1, 2, 4, 5
    // The centre window covers all nine cells: 45 / 9 = 5. At a corner only the four cells inside
    // the matrix are summed, and the divisor is 4 as well.
    EXPECT_EQ(5.0, dst.GetOneValue(1, 1).re);
    EXPECT_EQ(7.0, dst.GetOneValue(2, 2).re); // mean of 5, 6, 8, 9
    for (int k = 0; k < 9; ++k) EXPECT_EQ(m.buffer.GetArray()[k].im, dst.buffer.GetArray()[k].im);

    // dst still holds the smoothed real parts, so the 1.0 below shows that the real part is
    // written again from the source.
    m.SmoothTo(dst, 3, 3, MATRIX_VALUE_IMAG);
    EXPECT_EQ(1.0, dst.GetOneValue(0, 0).re);
    EXPECT_EQ(-3.0, dst.GetOneValue(0, 0).im);
}

TEST(CComplexMatSmooth, OneByOneCopiesAndEmptyWindowsWriteNothing) {
    std::mt19937 rng(4106);
    const CComplexMat m = RandomMatrix(rng, 5, 7);
    for (eMATRIX_VALUE_TYPE type : {MATRIX_VALUE_REAL, MATRIX_VALUE_IMAG, MATRIX_VALUE_BOTH}) {
        CComplexMat dst(5, 7, 1, 0.0, 0.0);
        m.SmoothTo(dst, 1, 1, type);
        EXPECT_TRUE(NearMatrix(dst, m, 0.0)) << type;
    }
    // The cells of 9 must survive a window size of zero or less, a type of 7, and a target of
    // another shape. The 7 x 5 target has 35 cells like the 5 x 7 source, so comparing cell counts
    // would not be enough.
    struct Case {
        int rows, cols, a, b, type;
    } untouched[] = {{5, 7, 0, 3, 2}, {5, 7, 3, 0, 2}, {5, 7, -2, 3, 0}, {5, 7, 3, 3, 7}, {7, 5, 3, 3, 2}, {5, 6, 1, 1, 0}};
    for (const Case& c : untouched) {
        CComplexMat dst(c.rows, c.cols, 1, 9.0, 9.0);
        m.SmoothTo(dst, c.a, c.b, static_cast<eMATRIX_VALUE_TYPE>(c.type));
        EXPECT_TRUE(NearMatrix(dst, CComplexMat(c.rows, c.cols, 1, 9.0, 9.0), 0.0)) << c.a << " " << c.b << " " << c.type;
    }
    // The returning form of an unknown type gives (0, 0) cells.
    EXPECT_TRUE(NearMatrix(m.Smooth(3, 3, static_cast<eMATRIX_VALUE_TYPE>(5)), CComplexMat(5, 7, 1, 0.0, 0.0), 0.0));
    EXPECT_EQ(0, CComplexMat().Smooth(3, 3, MATRIX_VALUE_BOTH).Size());
}

TEST(CComplexMatSmooth, AgreesWithNumpyBoxMean) {
    std::mt19937 rng(20261212);
    // Odd and even sizes, single-row and single-column windows, and one larger than the whole 9 x
    // 13 matrix.
    const int windows[][2] = {{3, 3}, {4, 2}, {2, 5}, {5, 4}, {1, 6}, {7, 1}, {20, 20}};
    NumpyBatch numpy;
    std::vector<std::pair<CComplexMat, int>> jobs;
    for (const auto& w : windows) {
        const CComplexMat m = RandomMatrix(rng, 9, 13);
        const CComplexMat both = m.Smooth(w[0], w[1], MATRIX_VALUE_BOTH);
        jobs.emplace_back(both, numpy.Add("smooth", {m, RealMatrix({{double(w[0]), double(w[1])}})}));
        // One part smooths the same way and keeps the other.
        const CComplexMat re = m.Smooth(w[0], w[1], MATRIX_VALUE_REAL);
        const CComplexMat im = m.Smooth(w[0], w[1], MATRIX_VALUE_IMAG);
        for (int k = 0; k < m.Size(); ++k) {
            // Exact equality: smoothing one part has to do the same arithmetic as smoothing both.
            EXPECT_EQ(both.buffer.GetArray()[k].re, re.buffer.GetArray()[k].re);
            EXPECT_EQ(m.buffer.GetArray()[k].im, re.buffer.GetArray()[k].im);
            EXPECT_EQ(both.buffer.GetArray()[k].im, im.buffer.GetArray()[k].im);
            EXPECT_EQ(m.buffer.GetArray()[k].re, im.buffer.GetArray()[k].re);
        }
    }
    // Jobs are queued first and computed in one run, so results can be read only after it has
    // succeeded.
    ASSERT_TRUE(numpy.Run());
    for (const auto& job : jobs) EXPECT_TRUE(NearMatrix(job.first, numpy.Result(job.second), 1e-13));
}

TEST(CComplexMatSmooth, DestinationSharingTheCellsGetsTheSameResult) {
    std::mt19937 rng(7);
    const CComplexMat m = RandomMatrix(rng, 6, 8);
    const CComplexMat expected = m.Smooth(3, 4, MATRIX_VALUE_BOTH);
    // Copy gives separate cells, while plain construction from a matrix shares them. Writing means
    // straight into shared cells would feed already smoothed values into later windows, so the
    // expected result is taken from the untouched m.
    CComplexMat own = m.Copy();
    CComplexMat alias = own; // shares own's cells
    own.SmoothTo(alias, 3, 4, MATRIX_VALUE_BOTH);
    EXPECT_TRUE(NearMatrix(own, expected, 0.0));
    CComplexMat self = m.Copy();
    self.SmoothTo(self, 3, 4, MATRIX_VALUE_BOTH);
    EXPECT_TRUE(NearMatrix(self, expected, 0.0));
}
