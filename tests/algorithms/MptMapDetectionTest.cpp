/*
 * Checks smoothing, the CFAR test and normalisation followed by detection on small maps whose
 * results can be worked out by hand. The detection tests read a mask back through Marked as a list
 * of cells, so one comparison catches missed and false detections alike. Some cases use one map as
 * input and output, or hand over an output of another shape with old contents, because the result
 * must not depend on what the output held before.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MptTestMaps.h"
#include "dataprocess/algorithms/CFAR2D.h"
#include "dataprocess/algorithms/NormalizeAndDetect.h"
#include "dataprocess/algorithms/SmoothMap3x3.h"

namespace {
// Cells of a mask whose real part is 1, row-major.
CellList Marked(const CComplexMat& d) {
    CellList cells;
    for (int r = 0; r < d.nRows; ++r)
        for (int c = 0; c < d.nCols; ++c)
            if (d.GetOneValue(r, c).re == 1.0) cells.emplace_back(r, c);
    return cells;
}
} // namespace

TEST(SmoothMap3x3, BoxMeanOfBothPartsZeroOutside) {
    CComplexMat p(5, 6, 1);
    // The values are multiples of 9, so the nine-cell means are whole numbers and can be compared
    // exactly: 9 gives 1, -18 gives -2, 27 gives 3.
    p.SetOneValue(2, 3, 9.0, -18.0);
    p.SetOneValue(0, 0, 27.0, 9.0);
    CComplexMat q;
    SmoothMap3x3(p, q);
    ASSERT_EQ(5, q.nRows);
    ASSERT_EQ(6, q.nCols);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 6; ++c) {
            double re = 0, im = 0;
            if (std::abs(r - 2) <= 1 && std::abs(c - 3) <= 1) re += 1, im -= 2;
            if (r <= 1 && c <= 1) re += 3, im += 1;  // the corner has no neighbours outside
            EXPECT_EQ(re, q.GetOneValue(r, c).re) << r << "," << c;
            EXPECT_EQ(im, q.GetOneValue(r, c).im) << r << "," << c;
        }
    // In place gives the same.
    SmoothMap3x3(p, p);
    for (int k = 0; k < p.Size(); ++k) {
        EXPECT_EQ(q.buffer.GetArray()[k].re, p.buffer.GetArray()[k].re);
        EXPECT_EQ(q.buffer.GetArray()[k].im, p.buffer.GetArray()[k].im);
    }
    CComplexMat empty;
    SmoothMap3x3(empty, q);
    EXPECT_EQ(0, q.Size());
    // The divisor stays 9 at the border: the end cell sums two nines, 18 / 9 = 2, the middle one
    // three, 27 / 9 = 3.
    CComplexMat row(1, 3, 1, 9.0, 0.0);
    SmoothMap3x3(row, q);
    EXPECT_EQ(2.0, q.GetOneValue(0, 0).re);
    EXPECT_EQ(3.0, q.GetOneValue(0, 1).re);
}

TEST(CFAR2D, NeedsTheCfarTestAndMoreThan2Db) {
    // Over background 0.1 the CFAR limit is about 0.41, so the 2 dB floor decides, and exactly 2.0
    // fails it. Over 1.0 the limit is 4.0519, between 4.05 and 4.06.
    const struct {
        double background, cell;
        bool detected;
    } cases[] = {
        {0.1, 1.9, false}, {0.1, 2.0, false}, {0.1, 2.01, true},
        {1.0, 4.06, true}, {1.0, 4.05, false}, {0.0, 2.5, true},
    };
    for (const auto& c : cases) {
        CComplexMat e = FilledMap(12, 12, c.background);
        e.SetOneValue(6, 7, c.cell, 0.0);
        // Wrong shape and filled with sevens, so leftovers in either part would show.
        CComplexMat d(3, 3, 1, 7.0, 7.0);
        CFAR2D(e, 0.02, d);
        ASSERT_EQ(12, d.nRows);
        EXPECT_EQ((c.detected ? CellList{{6, 7}} : CellList{}), Marked(d)) << c.background << " " << c.cell;
        EXPECT_EQ(0.0, d.GetOneValue(0, 0).re);
        EXPECT_EQ(0.0, d.GetOneValue(6, 7).im);
    }
    // In place.
    CComplexMat e = FilledMap(12, 12, 0.5);
    e.SetOneValue(5, 5, 30.0, 0.0);
    CFAR2D(e, 0.02, e);
    EXPECT_EQ((CellList{{5, 5}}), Marked(e));
    EXPECT_EQ(0.0, e.GetOneValue(0, 0).re);
}

TEST(NormalizeAndDetect, NormalisedEnergyWithTheImaginaryPartKept) {
    // Peak 99: background 1.01 (0.086 dB), peak 2 (6.02 dB).
    CComplexMat z(20, 24, 1);
    z.SetOneValue(10, 11, 99.0, 0.0);
    CComplexMat d;
    NormalizeAndDetect(z, 0.02, d);
    EXPECT_EQ((CellList{{10, 11}}), Marked(d));
    EXPECT_EQ(99.0, z.GetOneValue(10, 11).re);  // Z itself is left alone
    // Real parts all 0 normalise to 2 (6.02 dB); a velocity of 20 lifts its cell to 26.06 dB,
    // above 4.0519 x 6.02.
    CComplexMat still(20, 24, 1);
    // Energy is the sum of both squares in dB: 4 + 400 = 404 gives 26.06, against a limit of about
    // 24.4.
    still.SetOneValue(7, 9, 0.0, 20.0);
    NormalizeAndDetect(still, 0.02, d);
    EXPECT_EQ((CellList{{7, 9}}), Marked(d));
    still.SetOneValue(7, 9, 0.0, 18.0);  // 10 log10(328) = 25.2 dB: still above
    NormalizeAndDetect(still, 0.02, d);
    EXPECT_EQ((CellList{{7, 9}}), Marked(d));
    still.SetOneValue(7, 9, 0.0, 15.0);  // 10 log10(229) = 23.6 dB: below
    NormalizeAndDetect(still, 0.02, d);
    EXPECT_EQ((CellList{}), Marked(d));
}

TEST(NormalizeAndDetect, BadInput) {
    CComplexMat empty, d(2, 2, 1);
    NormalizeAndDetect(empty, 0.02, d);
    EXPECT_EQ(0, d.Size());
    CComplexMat z(20, 24, 1);
    z.SetOneValue(10, 11, 99.0, 0.0);
    for (double pfa : {0.0, -1.0, std::nan("")}) {
        NormalizeAndDetect(z, pfa, d);
        EXPECT_EQ((CellList{}), Marked(d)) << pfa;
    }
    // Pfa 1: every cell above 2 dB with a positive threshold; the background here is 0.086 dB.
    NormalizeAndDetect(z, 1.0, d);
    EXPECT_EQ((CellList{{10, 11}}), Marked(d));
    // A single row still gets a mask of its own size, with nothing marked.
    CComplexMat row(1, 30, 1, 5.0, 0.0);
    NormalizeAndDetect(row, 0.02, d);
    EXPECT_EQ(30, d.nCols);
    EXPECT_EQ((CellList{}), Marked(d));
}
