/*
 * Checks the in-place row and column shifts and their inverses, with hand-made index matrices and
 * against numpy's fftshift and ifftshift. Shifted runs one routine on a copy of the matrix,
 * optionally limited by a row and a column range, and the tests compare that copy with the
 * expected arrangement. Shifts only move cells, so the comparisons use zero tolerance. For numpy,
 * jobs are queued with their shifted matrices and compared after a single Run.
 */
#include <gtest/gtest.h>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"
#include "dataprocess/math/SpectrumShift_internal.h"

namespace {
using ShiftFn = void (*)(tagComplex*, int, int, tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*);

// The routines rewrite the buffer they are given, so they work on a copy and m stays usable as the
// reference. Null ranges select the whole matrix.
CComplexMat Shifted(ShiftFn fn, const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rows = nullptr,
                    tagMATRIX_OPERATOR_RANGE* cols = nullptr) {
    CComplexMat out = m.Copy();
    fn(out.buffer.GetArray(), out.nRows, out.nCols, rows, cols);
    return out;
}

std::vector<double> RowReals(const CComplexMat& m, int row) {
    std::vector<double> v;
    for (int c = 0; c < m.nCols; ++c) v.push_back(m.GetOneValue(row, c).re);
    return v;
}
}  // namespace

TEST(SpectrumShift, FiveCellsRotateForwardAndBack) {
    CComplexMat row = IndexedMatrix(1, 5);
    // An odd length separates the two directions: forward rotates left by 3, the inverse by 2.
    // Applying forward twice would give {1, 2, 3, 4, 0}, not the original row.
    CComplexMat forward = Shifted(&RowShiftComplexArray, row);
    EXPECT_EQ(RowReals(forward, 0), (std::vector<double>{3, 4, 0, 1, 2}));
    EXPECT_EQ(RowReals(Shifted(&RowShiftComplexArray_Invert, row), 0), (std::vector<double>{2, 3, 4, 0, 1}));
    EXPECT_EQ(RowReals(Shifted(&RowShiftComplexArray_Invert, forward), 0), RowReals(row, 0));
}

TEST(SpectrumShift, SixtyFourCellsSwapHalves) {
    CComplexMat row = IndexedMatrix(1, 64);
    CComplexMat forward = Shifted(&RowShiftComplexArray, row);
    // For an even length both directions rotate by half, so cell 32 comes to the front and cell 0
    // goes to position 32.
    EXPECT_EQ(forward.GetOneValue(0, 0).re, 32.0);
    EXPECT_EQ(forward.GetOneValue(0, 32).re, 0.0);
    EXPECT_TRUE(NearMatrix(Shifted(&RowShiftComplexArray_Invert, forward), row, 0.0));
}

TEST(SpectrumShift, ColumnShiftMovesWholeRowSegments) {
    CComplexMat m = IndexedMatrix(4, 3);
    CComplexMat all = Shifted(&ColShiftComplexArray, m);
    for (int c = 0; c < 3; ++c) {
        // With four rows, row r receives old row (r + 2) % 4: row 0 shows the 200s and row 3 the
        // 100s.
        EXPECT_EQ(all.GetOneValue(0, c).re, 200.0 + c);
        EXPECT_EQ(all.GetOneValue(3, c).re, 100.0 + c);
    }
    // This range reaches column 2 but leaves out column 0, which the checks below rely on.
    tagMATRIX_OPERATOR_RANGE cols{1, 2, 1};
    CComplexMat part = Shifted(&ColShiftComplexArray, m, nullptr, &cols);
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(part.GetOneValue(r, 0).re, r * 100.0);  // column 0 stays
        EXPECT_EQ(part.GetOneValue(r, 2).re, ((r + 2) % 4) * 100.0 + 2);
    }
}

TEST(SpectrumShift, EqualsNumpyShiftsForEveryLength) {
    std::mt19937 rng(99);
    NumpyBatch numpy;
    struct Job {
        CComplexMat rowsFwd, rowsInv, colsFwd, colsInv;
        int a, b, c, d;
    };
    std::vector<Job> jobs;
    // Rows are k + 1 cells long and columns k + 2, so odd and even lengths are both covered. The
    // matrices are never square, so mixing up rows and columns cannot go unnoticed.
    for (int k = 1; k <= 9; ++k) {
        CComplexMat m = RandomMatrix(rng, k, k + 1);
        CComplexMat t = RandomMatrix(rng, k + 2, k);
        Job j{Shifted(&RowShiftComplexArray, m), Shifted(&RowShiftComplexArray_Invert, m),
              Shifted(&ColShiftComplexArray, t), Shifted(&ColShiftComplexArray_Invert, t), 0, 0, 0, 0};
        j.a = numpy.Add("fftshift_rows", {m});
        j.b = numpy.Add("ifftshift_rows", {m});
        j.c = numpy.Add("fftshift_cols", {t});
        j.d = numpy.Add("ifftshift_cols", {t});
        jobs.push_back(j);
    }
    ASSERT_TRUE(numpy.Run());
    for (const Job& j : jobs) {
        EXPECT_TRUE(NearMatrix(j.rowsFwd, numpy.Result(j.a), 0.0));
        EXPECT_TRUE(NearMatrix(j.rowsInv, numpy.Result(j.b), 0.0));
        EXPECT_TRUE(NearMatrix(j.colsFwd, numpy.Result(j.c), 0.0));
        EXPECT_TRUE(NearMatrix(j.colsInv, numpy.Result(j.d), 0.0));
    }
}

TEST(SpectrumShift, RangesShiftOnlyTheSelection) {
    // A stepped column range shifts the cells it picks, like fftshift of the picked cells.
    std::mt19937 rng(5);
    NumpyBatch numpy;
    std::vector<std::pair<CComplexMat, int>> checks;
    std::vector<CComplexMat> whole;
    // Taking every second column from column 1 picks k cells per row, so the selection passes
    // through odd and even lengths, including a single cell that has nowhere to move.
    for (int k = 1; k <= 9; ++k) {
        CComplexMat m = RandomMatrix(rng, 3, 2 * k + 1);
        tagMATRIX_OPERATOR_RANGE rows{1, 2, 1}, cols{1, 2 * k, 2};  // row 1 only; k columns 1, 3, ...
        CComplexMat shifted = Shifted(&RowShiftComplexArray, m, &rows, &cols);
        tagMATRIX_OPERATOR_RANGE pickRows = rows, pickCols = cols;
        // Copy with ranges packs the picked cells into a smaller matrix, so a plain fftshift of
        // the picked input cells is the reference for the stepped shift.
        checks.emplace_back(shifted.Copy(nullptr, 0, &pickRows, &pickCols),
                            numpy.Add("fftshift_rows", {m.Copy(nullptr, 0, &pickRows, &pickCols)}));
        // Everything outside the selection keeps its value.
        CComplexMat outside = shifted.Copy();
        // Blanking the selection in both the shifted and the source matrix leaves only the cells
        // that must not have moved.
        outside.SetValue(0.0, 0.0, &pickRows, &pickCols);
        CComplexMat expected = m.Copy();
        expected.SetValue(0.0, 0.0, &pickRows, &pickCols);
        EXPECT_TRUE(NearMatrix(outside, expected, 0.0)) << k;

        CComplexMat t = RandomMatrix(rng, 2 * k + 2, 4);
        tagMATRIX_OPERATOR_RANGE tRows{2, 2 * k + 1, 2}, tCols{0, 3, 3};  // k rows; column 0 only
        CComplexMat tShift = Shifted(&ColShiftComplexArray_Invert, t, &tRows, &tCols);
        checks.emplace_back(tShift.Copy(nullptr, 0, &tRows, &tCols),
                            numpy.Add("ifftshift_cols", {t.Copy(nullptr, 0, &tRows, &tCols)}));
    }
    ASSERT_TRUE(numpy.Run());
    for (const auto& [mine, index] : checks) EXPECT_TRUE(NearMatrix(mine, numpy.Result(index), 0.0));
}
