/*
 * Tests the sum, mean, maximum and minimum of CComplexMat by column, by row and over a whole
 * selection. Maximum and minimum rank cells by a key function and can report where the winner
 * stands, as indices of the matrix and not of the selection. Hand-made cases settle ties, NaN,
 * empty input and unknown types; numpy checks the column means, and a slow model that reduces one
 * cell at a time checks strided selections exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"

namespace {
// Builds a matrix of one column, so that a cell's place in the list is its row index.
CComplexMat Column(std::initializer_list<tagComplex> cells) {
    CComplexMat m(static_cast<int>(cells.size()), 1);
    int r = 0;
    for (const tagComplex& c : cells) m.SetOneValue(r++, 0, c);
    return m;
}
} // namespace

TEST(CComplexMatStatistics, FirstOfEqualKeysWins) {
    const CComplexMat col = Column({{1, 0}, {3, 0}, {3, 5}, {2, 0}});
    int index = -1;
    // Without a key function the cells (3, 0) and (3, 5) tie, so the earlier one, row 1, is kept.
    CComplexMat max = col.StatisticsCol(MATRIX_STATISTICS_MAX, nullptr, &index);
    ASSERT_EQ(1, max.nRows);
    ASSERT_EQ(1, max.nCols);
    EXPECT_TRUE(SameCell(tagComplex{3, 0}, max.GetOneValue(0, 0)));
    EXPECT_EQ(1, index);
    // With the modulus as key the (3, 5) cell wins.
    col.StatisticsCol(MATRIX_STATISTICS_MAX, GetComplexModulus, &index);
    EXPECT_EQ(2, index);

    // All real parts are 2, so the minimum also has to stay with the first cell.
    const CComplexMat flat = Column({{2, 9}, {2, 1}, {2, 5}});
    CComplexMat min = flat.StatisticsCol(MATRIX_STATISTICS_MIN, GetComplexRealPart, &index);
    EXPECT_EQ(0, index);
    EXPECT_TRUE(SameCell(tagComplex{2, 9}, min.GetOneValue(0, 0)));
}

TEST(CComplexMatStatistics, SumMeanAndUnknownTypes) {
    CComplexMat row(1, 2);
    row.SetOneValue(0, 0, 1, 1);
    row.SetOneValue(0, 1, 3, 3);
    EXPECT_TRUE(SameCell(tagComplex{2, 2}, row.StatisticsRow(MATRIX_STATISTICS_MEAN).GetOneValue(0, 0)));

    CComplexMat ones(2, 2, 1, 1.0, 0.0);
    // The -7 marks entries that were not written: a sum or an unknown type has no winner and
    // leaves the index array alone.
    int index[2] = {-7, -7};
    EXPECT_TRUE(SameCell(tagComplex{4, 0}, ones.StatisticsAll(MATRIX_STATISTICS_SUM, nullptr, index)));
    EXPECT_EQ(-7, index[0]);
    EXPECT_TRUE(SameCell(tagComplex{0, 0}, ones.StatisticsAll(static_cast<eMATRIX_STATISTICS_TYPE>(7), nullptr, index)));
    EXPECT_EQ(-7, index[0]);
    EXPECT_EQ(-7, index[1]);
    // An unknown type still gives one cell for each column, filled with zeros.
    CComplexMat unknown = ones.StatisticsCol(static_cast<eMATRIX_STATISTICS_TYPE>(-1), nullptr, index);
    EXPECT_EQ(2, unknown.nCols);
    EXPECT_TRUE(SameCell(tagComplex{0, 0}, unknown.GetOneValue(0, 1)));
    EXPECT_EQ(-7, index[0]);
}

TEST(CComplexMatStatistics, IndicesAreMatrixIndicesOfTheSelection) {
    // Row 0 holds the largest values but lies outside the rows 2 ... 4.
    CComplexMat m(6, 4, 1, 1000.0, 0.0);
    // The rows not set here keep 1000, so a search that strays outside rows 2 to 4 would return
    // 1000 or 5000.
    for (int c = 0; c < 4; ++c) {
        m.SetOneValue(0, c, 5000, 0);
        m.SetOneValue(2, c, 10 + c, 0);     // 10 11 12 13
        m.SetOneValue(3, c, 30 - c * 20, 0); // 30 10 -10 -30
        m.SetOneValue(4, c, 20, 0);          // 20 20 20 20
    }
    tagMATRIX_OPERATOR_RANGE rows{2, 4, 1};
    int index[4] = {-1, -1, -1, -1};
    CComplexMat max = m.StatisticsCol(MATRIX_STATISTICS_MAX, nullptr, index, &rows, nullptr);
    // Column 0 holds 10, 30, 20 in the selected rows. The winner is reported as matrix row 3, not
    // as position 1 of the selection. Columns 1 to 3 have their maximum, 20, in row 4.
    EXPECT_EQ(3, index[0]);
    EXPECT_EQ(4, index[1]);
    EXPECT_EQ(4, index[3]);
    EXPECT_EQ(30.0, max.GetOneValue(0, 0).re);

    // The whole-selection form reports (row, column) of the winner, here over columns 0 and 2.
    tagMATRIX_OPERATOR_RANGE cols{0, 3, 2};
    int where[2] = {-1, -1};
    // Columns 0 and 2 hold 10, 30, 20 and 12, -10, 20, so the minimum is -10 at (3, 2). The -30 in
    // column 3 is stepped over.
    tagComplex min = m.StatisticsAll(MATRIX_STATISTICS_MIN, nullptr, where, &rows, &cols);
    EXPECT_EQ(-10.0, min.re);
    EXPECT_EQ(3, where[0]);
    EXPECT_EQ(2, where[1]);

    // The result is a single row with one cell for each selected row, so entry 0 belongs to matrix
    // row 2, whose largest value, 13, is in column 3.
    int perRow[3] = {-1, -1, -1};
    CComplexMat rowMax = m.StatisticsRow(MATRIX_STATISTICS_MAX, nullptr, perRow, &rows, nullptr);
    ASSERT_EQ(3, rowMax.nCols);
    EXPECT_EQ(3, perRow[0]);
    EXPECT_EQ(0, perRow[1]);
    EXPECT_EQ(0, perRow[2]); // all 20: the first column
}

TEST(CComplexMatStatistics, NotANumberNeverWins) {
    // Comparisons with NaN are false, so a search that starts from the NaN in row 0 and only
    // replaces it by something greater would never leave it. The first real number has to displace
    // it.
    const CComplexMat col = Column({{NAN, 0}, {1, 0}, {3, 0}, {NAN, 0}, {2, 0}});
    int index = -1;
    EXPECT_EQ(3.0, col.StatisticsCol(MATRIX_STATISTICS_MAX, nullptr, &index).GetOneValue(0, 0).re);
    EXPECT_EQ(2, index);
    EXPECT_EQ(1.0, col.StatisticsCol(MATRIX_STATISTICS_MIN, nullptr, &index).GetOneValue(0, 0).re);
    EXPECT_EQ(1, index);
    int where[2] = {-1, -1};
    EXPECT_EQ(3.0, col.StatisticsAll(MATRIX_STATISTICS_MAX, nullptr, where).re);
    EXPECT_EQ(2, where[0]);
    // Only NaNs: the first stays.
    const CComplexMat nans = Column({{NAN, 1}, {NAN, 2}});
    // NaN does not equal itself, so the imaginary part is used to tell which of the two cells was
    // kept.
    EXPECT_EQ(1.0, nans.StatisticsCol(MATRIX_STATISTICS_MAX, nullptr, &index).GetOneValue(0, 0).im);
    EXPECT_EQ(0, index);
}

TEST(CComplexMatStatistics, EmptySelectionsGiveZeros) {
    // Three columns without rows: there are still three column results, but no row results. The
    // mean has to be 0 too, not the NaN that 0 / 0 would give.
    const CComplexMat noRows(0, 3);
    int index[3] = {-7, -7, -7};
    for (auto type : {MATRIX_STATISTICS_SUM, MATRIX_STATISTICS_MEAN, MATRIX_STATISTICS_MAX, MATRIX_STATISTICS_MIN}) {
        CComplexMat cols = noRows.StatisticsCol(type, nullptr, index);
        ASSERT_EQ(3, cols.nCols);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(SameCell(tagComplex{0, 0}, cols.GetOneValue(0, k))) << type;
        EXPECT_EQ(0, noRows.StatisticsRow(type, nullptr, index).Size());
        tagComplex all = noRows.StatisticsAll(type, nullptr, index);
        EXPECT_TRUE(SameCell(tagComplex{0, 0}, all)) << type;
        EXPECT_EQ(0, CComplexMat().StatisticsCol(type).Size());
    }
    // Even the maximum and minimum have no winner here, so their index entries stay unwritten.
    EXPECT_EQ(-7, index[0]);
    EXPECT_EQ(-7, index[1]);
    EXPECT_EQ(-7, index[2]);
}

TEST(CComplexMatStatistics, ColumnMeansAgreeWithNumpy) {
    std::mt19937 rng(3106);
    const CComplexMat m = RandomMatrix(rng, 37, 11);
    NumpyBatch numpy;
    const int job = numpy.Add("mean_cols", {m});
    ASSERT_TRUE(numpy.Run());
    // The tolerance allows for rounding that may differ between the two implementations.
    EXPECT_TRUE(NearMatrix(m.StatisticsCol(MATRIX_STATISTICS_MEAN), numpy.Result(job), 1e-14));
}

// Must agree with the model below, which reads the imaginary part directly as its key.
double ImaginaryKey(const tagComplex& cell) { return cell.im; }

// Every type over strided selections, against one cell at a time in the order the rules name:
// sums in row (column) order, the first best key kept, bit for bit.
TEST(CComplexMatStatistics, StridedSelectionsMatchACellByCellModel) {
    std::mt19937 rng(3107);
    const CComplexMat m = RandomMatrix(rng, 23, 19);
    // Spans that are whole multiples of their steps, which the ranges keep as they are.
    tagMATRIX_OPERATOR_RANGE rowsTemplate{2, 22, 3};
    tagMATRIX_OPERATOR_RANGE colsTemplate{1, 18, 2};
    // The expected indices, listed independently of the range code: rows 2, 5, ... 20 (seven) and
    // columns 1, 3, ... 17 (nine).
    std::vector<int> rows, cols;
    for (int r = 2; r <= 22; r += 3) rows.push_back(r);
    for (int c = 1; c <= 18; c += 2) cols.push_back(c);
    for (auto type : {MATRIX_STATISTICS_SUM, MATRIX_STATISTICS_MEAN, MATRIX_STATISTICS_MAX, MATRIX_STATISTICS_MIN}) {
        SCOPED_TRACE(type);
        // One line of cells (given as matrix indices) reduced the slow way.
        auto reduce = [&](const std::vector<std::pair<int, int>>& line, int* at) {
            tagComplex sum{0, 0}, best{0, 0};
            double bestKey = 0;
            for (size_t n = 0; n < line.size(); ++n) {
                const tagComplex c = m.GetOneValue(line[n].first, line[n].second);
                sum.re += c.re;
                sum.im += c.im;
                // The strict comparison keeps the first of equal keys, and n == 0 below takes the
                // first cell whatever its key is. For sum and mean this bookkeeping runs too, but
                // its result is not used.
                const bool better = type == MATRIX_STATISTICS_MAX ? c.im > bestKey : c.im < bestKey;
                if (n == 0 || better) {
                    best = c;
                    bestKey = c.im;
                    *at = static_cast<int>(n);
                }
            }
            if (type == MATRIX_STATISTICS_SUM) return sum;
            // The sum is divided once at the end; dividing each cell first would round differently
            // and break the exact comparison.
            if (type == MATRIX_STATISTICS_MEAN) return tagComplex{sum.re / line.size(), sum.im / line.size()};
            return best;
        };
        const bool hasIndex = type == MATRIX_STATISTICS_MAX || type == MATRIX_STATISTICS_MIN;
        // Each call gets fresh copies of the templates, because it may rewrite the records it is
        // given.
        tagMATRIX_OPERATOR_RANGE r = rowsTemplate, c = colsTemplate;
        std::vector<int> index(cols.size(), -1);
        const CComplexMat perCol = m.StatisticsCol(type, ImaginaryKey, index.data(), &r, &c);
        for (size_t k = 0; k < cols.size(); ++k) {
            std::vector<std::pair<int, int>> line;
            for (int row : rows) line.push_back({row, cols[k]});
            int at = -1;
            EXPECT_TRUE(SameCell(reduce(line, &at), perCol.GetOneValue(0, static_cast<int>(k)))) << "column " << k;
            if (hasIndex) {
                // The model's at is a position in the line, so it goes through rows to become a
                // matrix row: position 2 is row 8.
                EXPECT_EQ(rows[static_cast<size_t>(at)], index[k]);
            }
        }
        r = rowsTemplate, c = colsTemplate;
        index.assign(rows.size(), -1);
        const CComplexMat perRow = m.StatisticsRow(type, ImaginaryKey, index.data(), &r, &c);
        std::vector<std::pair<int, int>> all;
        for (size_t i = 0; i < rows.size(); ++i) {
            std::vector<std::pair<int, int>> line;
            for (int col : cols) line.push_back({rows[i], col});
            // Appending the lines row by row gives the order in which the whole selection is
            // expected to be summed, which matters for a bit-exact sum and for which of several
            // equal keys comes first.
            all.insert(all.end(), line.begin(), line.end());
            int at = -1;
            EXPECT_TRUE(SameCell(reduce(line, &at), perRow.GetOneValue(0, static_cast<int>(i)))) << "row " << i;
            if (hasIndex) {
                EXPECT_EQ(cols[static_cast<size_t>(at)], index[i]);
            }
        }
        r = rowsTemplate, c = colsTemplate;
        int where[2] = {-1, -1};
        int at = -1;
        EXPECT_TRUE(SameCell(reduce(all, &at), m.StatisticsAll(type, ImaginaryKey, where, &r, &c)));
        if (hasIndex) {
            // Position at in the joined list carries its own pair, so position 10 is the second
            // selected row and second selected column, (5, 3).
            EXPECT_EQ(all[static_cast<size_t>(at)].first, where[0]);
            EXPECT_EQ(all[static_cast<size_t>(at)].second, where[1]);
        }
    }
}
