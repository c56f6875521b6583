/*
 * Exercises CComplexMat as a container: normalising range records, reaching the selected cells,
 * sharing a buffer, scrolling rows in and writing fills. A range selects the first row or column
 * of each complete block of step entries, and the methods write the normalised record back into
 * the caller's struct. Copies hold one buffer until one of them is given another size or freed, so
 * several tests change one matrix and look through another. IndexedMatrix supplies cells whose
 * real part is row * 100 + column and whose imaginary part is its negative, so a value tells which
 * cell it came from.
 */
#include <gtest/gtest.h>

#include <climits>

#include "MatrixTestSupport.h"

namespace {
// One row of the normalisation table: the record passed in, the size n of the dimension, the
// record expected back and the number of rows it then selects. For {0, 8, 2} on 10 rows, nine
// entries hold four whole blocks of 2, so end becomes 0 + 4 * 2 - 1 = 7 and four rows are
// selected.
struct RangeCase {
    tagMATRIX_OPERATOR_RANGE in;
    int n;
    tagMATRIX_OPERATOR_RANGE out;
    int selected;
};

// The row count a normalised record selects, read back through Copy.
int SelectedRows(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE range) { return m.Copy(nullptr, 0, &range).nRows; }
}  // namespace

TEST(CComplexMatRange, NormalisationIsWrittenBack) {
    // A start or end beyond the dimension is clamped to its last index, a negative start becomes
    // 0, a negative end becomes the last index, and a step below 1 becomes 1. An end of -1 can
    // therefore come back unchanged: in {0, -1, 50} it first becomes 9, then ten entries hold no
    // block of 50 and the cut gives 0 + 0 - 1 = -1.
    const RangeCase cases[] = {
        {{0, 8, 2}, 10, {0, 7, 2}, 4},
        {{0, 9, 2}, 10, {0, 9, 2}, 5},
        {{7, 20, 1}, 5, {4, 4, 1}, 1},
        {{-3, -1, 0}, 5, {0, 4, 1}, 5},
        {{0, 9, 3}, 10, {0, 8, 3}, 3},
        {{5, 2, 1}, 10, {5, 2, 1}, 0},     // end before start
        {{5, 2, 3}, 10, {5, 4, 3}, 0},     // cut keeps it below a whole block
        {{9, 0, 4}, 10, {9, 0, 4}, 0},
        {{0, -1, 50}, 10, {0, -1, 50}, 0}, // no complete block
        {{0, 9, INT_MAX}, 10, {0, -1, INT_MAX}, 0},
        {{3, 7, 2}, 0, {0, -1, 2}, 0},     // empty dimension
        {{0, 0, 0}, 0, {0, -1, 1}, 0},
        {{-5, -5, -5}, 0, {0, -1, 1}, 0},
    };
    for (const RangeCase& c : cases) {
        // A single column is enough, because the column record is passed as null and n is used as
        // the row count.
        CComplexMat m(c.n, 1, 1, 0.0, 0.0);
        tagMATRIX_OPERATOR_RANGE r = c.in;
        m.CheckOperatorRange(&r, nullptr);
        EXPECT_EQ(r.start, c.out.start) << c.in.start << "," << c.in.end << "," << c.in.step << " n=" << c.n;
        EXPECT_EQ(r.end, c.out.end) << c.in.start << "," << c.in.end << "," << c.in.step << " n=" << c.n;
        EXPECT_EQ(r.step, c.out.step) << c.in.start << "," << c.in.end << "," << c.in.step << " n=" << c.n;
        // The helper takes r by value, so a normalisation inside Copy cannot alter the record that
        // is checked a second time below.
        EXPECT_EQ(SelectedRows(m, r), c.selected) << c.in.start << "," << c.in.end << "," << c.in.step;
        // Methods normalise whatever record they receive, so one that has already been through a
        // call must select the same rows in the next.
        tagMATRIX_OPERATOR_RANGE again = r;
        m.CheckOperatorRange(&again, nullptr);
        EXPECT_EQ(again.end, r.end) << "normalising twice changes nothing";
    }
}

TEST(CComplexMatRange, SetValueTouchesOnlyTheSelectedRows) {
    CComplexMat m(10, 2, 1, 0.0, 0.0);
    // Nine entries give four whole blocks, so rows 0, 2, 4 and 6 are selected. Row 8 starts an
    // incomplete block and is left out.
    tagMATRIX_OPERATOR_RANGE rows{0, 8, 2};
    m.SetValue(1.0, 2.0, &rows, nullptr);
    EXPECT_EQ(rows.end, 7);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 2; ++c) {
            // The bound is 6 and not 8 because the last selected row is the start of the block
            // that ends at 7.
            const bool selected = r % 2 == 0 && r <= 6;
            EXPECT_TRUE(SameCell(m.GetOneValue(r, c), selected ? tagComplex{1, 2} : tagComplex{0, 0})) << r;
        }
}

TEST(CComplexMatRange, NullRangeSelectsTheWholeDimension) {
    CComplexMat m(3, 4, 1, 0.0, 0.0);
    // Both ends lie beyond the four columns and are clamped to 3, which leaves the last column
    // selected rather than nothing.
    tagMATRIX_OPERATOR_RANGE cols{7, 20, 1};
    m.SetValue(5.0, 0.0, nullptr, &cols);
    EXPECT_EQ(cols.start, 3);
    EXPECT_EQ(cols.end, 3);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(m.GetOneValue(r, 3).re, 5.0);
        EXPECT_EQ(m.GetOneValue(r, 2).re, 0.0);
    }
}

TEST(CComplexMatRange, EmptySelectionChangesNothing) {
    CComplexMat m = IndexedMatrix(5, 5);
    const auto before = Snapshot(m);
    // The length is 1 - 4 + 1 = -2, so there is no block to write. Such a record means an empty
    // selection and is not read as a reversed one.
    tagMATRIX_OPERATOR_RANGE rows{4, 1, 1};
    m.SetValue(9.0, 9.0, &rows, nullptr);
    CComplexMat source = IndexedMatrix(3, 5);
    // An empty source selection must also suppress the scroll, otherwise the rows of m would move
    // although nothing arrives.
    tagMATRIX_OPERATOR_RANGE sourceRows{2, 0, 1};
    m.UpdateData(source, &sourceRows, nullptr, 0);
    const auto after = Snapshot(m);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameCell(before[i], after[i]));
}

TEST(CComplexMatCells, OutsideCellsReadZeroAndIgnoreWrites) {
    CComplexMat m(2, 3, 1, 7.0, 7.0);
    // One position past each of the four edges. Cells lie row by row, so an unchecked (0, 3) in a
    // matrix of three columns would land on cell (1, 0).
    for (auto [r, c] : {std::pair{-1, 0}, {0, 3}, {2, 0}, {0, -1}}) {
        EXPECT_TRUE(SameCell(m.GetOneValue(r, c), tagComplex{0, 0}));
        m.SetOneValue(r, c, 1.0, 1.0);
    }
    // The whole buffer is scanned because a write with a bad column could show up in a
    // neighbouring row.
    for (int i = 0; i < m.Size(); ++i) EXPECT_TRUE(SameCell(m.buffer.GetArray()[i], tagComplex{7, 7}));
}

TEST(CComplexMatCells, PackedImportAndExport) {
    CComplexMat m = IndexedMatrix(5, 6);
    tagMATRIX_OPERATOR_RANGE rows{1, 4, 2}, cols{0, 5, 2};  // rows 1, 3; columns 0, 2, 4
    // Two rows by three columns are packed row by row without gaps, so each array needs exactly
    // six values.
    double re[6], im[6];
    m.FetchDataArray(re, im, &rows, &cols);
    const double expected[6] = {100, 102, 104, 300, 302, 304};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(re[k], expected[k]);
        EXPECT_EQ(im[k], -expected[k]);
    }
    // The values are taken in the same packed order: index 1 goes to cell (1, 2) and index 5 to
    // cell (3, 4). Cell (1, 1) lies between selected columns and must stay as it was.
    const double fresh[6] = {1, 2, 3, 4, 5, 6};
    m.FillDataArray(fresh, nullptr, &rows, &cols);  // imaginary parts stay
    EXPECT_TRUE(SameCell(m.GetOneValue(3, 4), tagComplex{6, -304}));
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 2), tagComplex{2, -102}));
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 1), tagComplex{101, -101}));
    // Either output array may be null, and the other part is still fetched.
    m.FetchDataArray(nullptr, im, &rows, &cols);
    EXPECT_EQ(im[0], -100);
}

TEST(CComplexMatSharing, CopiesShareCellsUntilANewBuffer) {
    CComplexMat a(2, 2, 1, 0.0, 0.0);
    CComplexMat b(a);
    // Writing through b is visible in a because the copy constructor shares the buffer and a write
    // does not detach it.
    b.SetOneValue(0, 0, 5.0, 0.0);
    EXPECT_EQ(a.GetOneValue(0, 0).re, 5.0);

    CComplexMat c;
    c = a;
    c.Init(2, 2, 1, 2.0, 3.0);  // same size: the fill reaches every holder
    for (const CComplexMat* m : {&a, &b, &c})
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameCell(m->buffer.GetArray()[i], tagComplex{2, 3}));

    c.Init(3, 2, 0);  // new size: c detaches, the others keep their size and cells
    EXPECT_EQ(c.nRows, 3);
    EXPECT_NE(c.buffer.GetArray(), a.buffer.GetArray());
    EXPECT_EQ(a.nRows, 2);
    EXPECT_TRUE(SameCell(a.GetOneValue(1, 1), tagComplex{2, 3}));

    // Free gives up the hold of b alone. The buffer lives on as long as another matrix holds it.
    b.Free();
    EXPECT_EQ(b.nRows, 0);
    EXPECT_EQ(b.buffer.GetArray(), nullptr);
    EXPECT_TRUE(SameCell(a.GetOneValue(1, 1), tagComplex{2, 3}));

    CComplexMat d = a;
    // Self-assignment must leave d on the same buffer, so the address is compared with that of a,
    // the other holder.
    d = d;
    EXPECT_EQ(d.buffer.GetArray(), a.buffer.GetArray());
}

TEST(CComplexMatSharing, ZeroValueClearsEveryHolder) {
    CComplexMat a(3, 3, 1, 4.0, 4.0);
    CComplexMat b = a;
    b.ZeroValue();
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(SameCell(a.buffer.GetArray()[i], tagComplex{0, 0}));
    // A matrix without rows still keeps its column count, which the clear must not reset.
    CComplexMat empty(0, 4);
    empty.ZeroValue();  // no cells, nothing to clear
    EXPECT_EQ(empty.nCols, 4);
}

TEST(CComplexMatSize, ImpossibleSizesLeaveAnEmptyMatrixWithAnErrorLine) {
    struct Case {
        int rows, cols;
    } cases[] = {{-1, 4}, {4, -1}, {INT_MAX, 2}, {65536, 32768}};
    for (const Case& c : cases) {
        TraceCapture trace;
        CComplexMat m(2, 2, 1, 1.0, 1.0);
        // A second holder shows that the failed Init drops the buffer of m without clearing or
        // resizing the shared cells.
        CComplexMat copy = m;
        EXPECT_NO_THROW(m.Init(c.rows, c.cols, 1, 1.0, 1.0));
        EXPECT_EQ(m.nRows, 0);
        EXPECT_EQ(m.nCols, 0);
        EXPECT_EQ(m.buffer.GetArray(), nullptr);
        EXPECT_EQ(copy.GetOneValue(1, 1).re, 1.0);  // other holders keep their cells
        const std::string line = "CComplexMat::Init invalid size, nRows=" + std::to_string(c.rows) +
                                 ", nCols=" + std::to_string(c.cols) + "\r\n";
        EXPECT_TRUE(trace.Has(DBG_LEVEL_ERROR, line)) << line;

        // The constructor follows the same rule as Init and yields an empty matrix for such a
        // size.
        CComplexMat sized(c.rows, c.cols, 1, 1.0, 1.0);
        EXPECT_EQ(sized.Size(), 0);
    }
}

TEST(CComplexMatUpdate, ShortSourceScrollsAndAppends) {
    CComplexMat m = IndexedMatrix(5, 2);
    CComplexMat src(3, 2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c) src.SetOneValue(r, c, 1000.0 + r * 10 + c, 0.0);
    // Three new rows push out the first three. Old rows 3 and 4 move to rows 0 and 1, and the
    // source fills rows 2 to 4, so 300 ends at (0, 0) and 1021 at (4, 1).
    m.UpdateData(src, nullptr, nullptr, 0);
    EXPECT_EQ(m.GetOneValue(0, 0).re, 300.0);
    EXPECT_EQ(m.GetOneValue(1, 1).re, 401.0);
    EXPECT_EQ(m.GetOneValue(2, 0).re, 1000.0);
    EXPECT_EQ(m.GetOneValue(4, 1).re, 1021.0);
}

TEST(CComplexMatUpdate, LongSourceKeepsItsLastRows) {
    CComplexMat m(5, 2, 1, 0.0, 0.0);
    CComplexMat src = IndexedMatrix(7, 2);
    m.UpdateData(src, nullptr, nullptr, 0);
    // Seven rows do not fit into five, so source rows 0 and 1 are skipped and row r receives
    // source row r + 2.
    for (int r = 0; r < 5; ++r) EXPECT_EQ(m.GetOneValue(r, 1).re, (r + 2) * 100.0 + 1);

    tagMATRIX_OPERATOR_RANGE rows{0, 6, 1};
    m.UpdateData(src, &rows, nullptr, 0);
    EXPECT_EQ(rows.start, 2);  // written back when given

    CComplexMat three(3, 1, 1, 0.0, 0.0);
    CComplexMat nine = IndexedMatrix(9, 1);
    tagMATRIX_OPERATOR_RANGE stepped{0, 8, 2};  // normalised to {0, 7, 2}: rows 0, 2, 4, 6
    three.UpdateData(nine, &stepped, nullptr, 0);
    EXPECT_EQ(stepped.start, 2);  // the last three blocks: rows 2, 4, 6
    EXPECT_EQ(three.GetOneValue(0, 0).re, 200.0);
    EXPECT_EQ(three.GetOneValue(2, 0).re, 600.0);
}

TEST(CComplexMatUpdate, ColumnOffsetKeepsTheCellsAround) {
    CComplexMat m(2, 5, 1, -1.0, 0.0);
    CComplexMat src = IndexedMatrix(1, 4);
    // The copied width is the smaller of the source columns and the room right of the offset, here
    // min(4, 5 - 3) = 2. Source columns 0 and 1 go to columns 3 and 4 of the new bottom row.
    m.UpdateData(src, nullptr, nullptr, 3);  // room for two of the four columns
    const double row1[5] = {-1, -1, -1, 0, 1};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(m.GetOneValue(1, c).re, row1[c]) << c;
    for (int c = 0; c < 5; ++c) EXPECT_EQ(m.GetOneValue(0, c).re, -1.0);

    // An offset equal to the column count is still accepted. The scroll moves the former row 1 up
    // to row 0, which is what the next loop checks.
    m.UpdateData(src, nullptr, nullptr, 5);  // at the end: rows scroll, nothing is written
    for (int c = 0; c < 5; ++c) EXPECT_EQ(m.GetOneValue(0, c).re, row1[c]);
}

TEST(CComplexMatUpdate, OffsetOutsideTheRowIsIgnored) {
    CComplexMat m = IndexedMatrix(3, 4);
    const auto before = Snapshot(m);
    CComplexMat src = IndexedMatrix(1, 4);
    // Valid offsets run from 0 to the column count, here 4. Outside that span the call does
    // nothing at all, not even the scroll.
    m.UpdateData(src, nullptr, nullptr, -1);
    m.UpdateData(src, nullptr, nullptr, 5);
    const auto after = Snapshot(m);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(SameCell(before[i], after[i]));
}

TEST(CComplexMatUpdate, SourceSharingTheCellsIsReadBeforeTheScroll) {
    CComplexMat m = IndexedMatrix(4, 2);
    CComplexMat alias = m;
    tagMATRIX_OPERATOR_RANGE rows{0, 1, 1};
    // Scrolling moves rows 2 and 3 to the top of the shared cells. Reading the source after that
    // would append 200 and 300 again instead of 0 and 100.
    m.UpdateData(alias, &rows, nullptr, 0);  // rows 0, 1 as they were go to the bottom
    const double expected[4] = {200, 300, 0, 100};
    for (int r = 0; r < 4; ++r) EXPECT_EQ(m.GetOneValue(r, 1).re, expected[r] + 1) << r;
}

TEST(CComplexMatFill, EyeAndItsParts) {
    CComplexMat m(3, 2, 1, 7.0, 8.0);
    // The matrix need not be square: the diagonal stops at the shorter side. Eye sets both parts,
    // so a diagonal cell is 1 + 1j and not 1 + 0j.
    m.Eye();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(SameCell(m.GetOneValue(r, c), r == c ? tagComplex{1, 1} : tagComplex{0, 0}));

    CComplexMat n(2, 2, 1, 7.0, 8.0);
    // EyeR writes real parts and leaves the imaginary 8 in place. EyeI then replaces the imaginary
    // parts and keeps the real ones, so together they give the result of Eye.
    n.EyeR();
    EXPECT_TRUE(SameCell(n.GetOneValue(0, 0), tagComplex{1, 8}));
    EXPECT_TRUE(SameCell(n.GetOneValue(0, 1), tagComplex{0, 8}));
    n.EyeI();
    EXPECT_TRUE(SameCell(n.GetOneValue(1, 1), tagComplex{1, 1}));
    EXPECT_TRUE(SameCell(n.GetOneValue(1, 0), tagComplex{0, 0}));
}

TEST(CComplexMatFill, DiagOfARowVector) {
    CComplexMat v(1, 3);
    v.SetOneValue(0, 0, 1, 2);
    v.SetOneValue(0, 1, 3, 4);
    v.SetOneValue(0, 2, 5, 6);
    CComplexMat d(2, 2, 1, 9.0, 9.0);
    CComplexMat oldHolder = d;
    // The result takes its size from the column count of the source, so a 1 x 3 vector turns the 2
    // x 2 matrix into 3 x 3. The new size means a new buffer, and oldHolder keeps the old cells.
    d.Diag(v);
    ASSERT_EQ(d.nRows, 3);
    ASSERT_EQ(d.nCols, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(SameCell(d.GetOneValue(r, c), r == c ? v.GetOneValue(0, c) : tagComplex{0, 0}));
    EXPECT_EQ(oldHolder.GetOneValue(1, 1).re, 9.0);

    v.Diag(v);  // its own first row, read before the buffer is replaced
    EXPECT_TRUE(SameCell(v.GetOneValue(2, 2), tagComplex{5, 6}));
}

TEST(CComplexMatFill, DiagOfASourceWithoutRowsIsZero) {
    CComplexMat noRows(0, 3);
    CComplexMat d;
    d.Diag(noRows);
    // The size check has to stop the test on failure, since the loop reads nine cells straight
    // from the buffer.
    ASSERT_EQ(d.nRows, 3);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(SameCell(d.buffer.GetArray()[i], tagComplex{0, 0}));
}
