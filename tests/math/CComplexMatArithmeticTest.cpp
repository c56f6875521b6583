/*
 * Checks the arithmetic, copying and comparison of CComplexMat, partly against numpy and partly
 * against cells worked out by hand. The numpy tests queue their operands, run the batch once and
 * then fetch the results by the index that queueing returned. Many of the other tests use
 * IndexedMatrix, whose cell (r, c) holds (100r + c, -(100r + c)), so that a misplaced cell shows
 * in its value. Ranges are {first, last, step} with last included, and a null range takes the
 * whole dimension.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"

namespace {
const char kAddMismatch[] = "CComplexMat::AddComplex range not match, nRows=2, nSrcRows=2, nCols=2, nSrcCols=3\r\n";

// A callback is given the destination cell by reference and does the writing itself, so this one
// must leave the destination as it was.
void WriteNothing(int, int, const tagComplex&, tagComplex&, uint64_t) {}

void Negate(int, int, const tagComplex& src, tagComplex& dst, uint64_t) { dst = tagComplex{-src.re, -src.im}; }

// Records the ordinals and the user value it saw in the destination cell.
void StampPosition(int i, int j, const tagComplex&, tagComplex& dst, uint64_t user) {
    // With i = 2 and j = 1 the cell becomes (21, user), which tells ordinals within the selection
    // from matrix indices.
    dst = tagComplex{static_cast<double>(i * 10 + j), static_cast<double>(user)};
}

void StampAbsolute(int r, int c, const tagComplex& src, tagComplex& dst, uint64_t user) {
    // Row 1, column 2 over a zero cell gives 1002.
    dst = tagComplex{src.re + r * 1000.0 + c, static_cast<double>(user)};
}

// Nonzero means the cells match. The imaginary parts and the tolerance are ignored, so a result
// that depends on either shows that the callback was not used.
int RealsEqual(int, int, const tagComplex& a, tagComplex& b, double, uint64_t) { return a.re == b.re; }
}  // namespace

TEST(CComplexMatArithmetic, AgreesWithNumpyOnRandomMatrices) {
    // A fixed seed repeats the same matrices on each run, so a failure can be reproduced.
    std::mt19937 rng(20261212);
    NumpyBatch numpy;
    struct Job {
        CComplexMat a, b, sum, diff, prod, cross;
        int iSum, iDiff, iProd, iCross;
    };
    std::vector<Job> jobs;
    for (int rows = 1; rows <= 9; ++rows) {
        for (int cols = 1; cols <= 9; ++cols) {
            Job j;
            j.a = RandomMatrix(rng, rows, cols);
            j.b = RandomMatrix(rng, rows, cols);
            // CrossMul needs as many rows on the right as there are columns on the left. The right
            // width varies with the shape: 4 x 4 gets 9 columns, 4 x 5 gets 1.
            CComplexMat right = RandomMatrix(rng, cols, 1 + (rows + cols) % 9);
            j.sum = j.a + j.b;
            j.diff = j.a - j.b;
            j.prod = j.a * j.b;
            j.cross = j.a.CrossMul(right);
            j.iSum = numpy.Add("add", {j.a, j.b});
            j.iDiff = numpy.Add("sub", {j.a, j.b});
            j.iProd = numpy.Add("mul", {j.a, j.b});
            j.iCross = numpy.Add("crossmul", {j.a, right});
            jobs.push_back(j);
        }
    }
    // The results can be fetched only after the batch has run, so a failed run ends the test here.
    ASSERT_TRUE(numpy.Run());
    for (const Job& j : jobs) {
        // Sums and differences are exact in both; numpy may fuse the complex product's
        // multiply-adds on some processors, so the product is compared to rounding.
        EXPECT_TRUE(NearMatrix(j.sum, numpy.Result(j.iSum), 0.0));
        EXPECT_TRUE(NearMatrix(j.diff, numpy.Result(j.iDiff), 0.0));
        EXPECT_TRUE(NearMatrix(j.prod, numpy.Result(j.iProd), 1e-13));
        EXPECT_TRUE(NearMatrix(j.cross, numpy.Result(j.iCross), 1e-13));
    }
}

TEST(CComplexMatArithmetic, ScalarOperatorsAgreeWithNumpy) {
    std::mt19937 rng(7);
    CComplexMat a = RandomMatrix(rng, 4, 5);
    // The batch takes matrices, so the scalars travel as 1 x 1 matrices.
    CComplexMat zm(1, 1);
    const tagComplex z{1.5, -2.25};
    zm.SetOneValue(0, 0, z);
    CComplexMat xm(1, 1, 1, -3.5, 0.0);
    NumpyBatch numpy;
    const int add = numpy.Add("add_scalar", {a, zm}), sub = numpy.Add("sub_scalar", {a, zm});
    const int mul = numpy.Add("mul_scalar", {a, zm}), div = numpy.Add("div_scalar", {a, zm});
    const int mulx = numpy.Add("mul_real", {a, xm}), divx = numpy.Add("div_real", {a, xm});
    ASSERT_TRUE(numpy.Run());
    // numpy's scalar loops may fuse or divide as complex: agreement to rounding.
    EXPECT_TRUE(NearMatrix(a + z, numpy.Result(add), 0.0));
    EXPECT_TRUE(NearMatrix(a - z, numpy.Result(sub), 0.0));
    EXPECT_TRUE(NearMatrix(a * z, numpy.Result(mul), 1e-15));
    EXPECT_TRUE(NearMatrix(a / z, numpy.Result(div), 1e-15));
    EXPECT_TRUE(NearMatrix(a * -3.5, numpy.Result(mulx), 1e-15));
    EXPECT_TRUE(NearMatrix(a / -3.5, numpy.Result(divx), 1e-15));

    // The compound forms give the same cells, in place and through every holder.
    CComplexMat b(4, 5);
    // CopyTo gives b cells of its own. A plain assignment would share them with a, and a must stay
    // unchanged for the last comparison.
    a.CopyTo(b);
    // Copy construction shares the buffer. If a compound operator allocated a new one, holder
    // would keep the old cells and the checks on it would fail.
    CComplexMat holder = b;
    b *= z;
    EXPECT_TRUE(NearMatrix(holder, numpy.Result(mul), 1e-15));
    // b holds a * z here; dividing by z and then undoing each further step leads back to a, with
    // rounding adding up, hence the wider 1e-14.
    b /= z;
    b += z;
    b -= z;
    b *= -3.5;
    b /= -3.5;
    EXPECT_TRUE(NearMatrix(holder, a, 1e-14));
}

TEST(CComplexMatArithmetic, ElementWiseProductIsComplex) {
    CComplexMat a(2, 2, 1, 0.0, 1.0), b(2, 2, 1, 0.0, 1.0);
    CComplexMat p = a * b;
    // i * i = -1. Multiplying the parts separately would give (0, 1) instead.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(SameCell(p.buffer.GetArray()[i], tagComplex{-1, 0}));
    EXPECT_NE(p.buffer.GetArray(), a.buffer.GetArray());
}

TEST(CComplexMatArithmetic, MatrixOperatorsWorkOnTheCommonRegion) {
    CComplexMat a(3, 4, 1, 1.0, 1.0);
    CComplexMat b(2, 5, 1, 2.0, 0.0);
    CComplexMat sum = a + b;
    // The result takes the left operand's shape. The common region is 2 x 4, and row 2 of the sum,
    // which b does not reach, is zero.
    ASSERT_EQ(sum.nRows, 3);
    ASSERT_EQ(sum.nCols, 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(SameCell(sum.GetOneValue(r, c), r < 2 ? tagComplex{3, 1} : tagComplex{0, 0})) << r << c;
    // The compound forms differ from a + b outside the common region: they keep the cell instead
    // of zeroing it.
    a -= b;
    EXPECT_TRUE(SameCell(a.GetOneValue(1, 3), tagComplex{-1, 1}));
    EXPECT_TRUE(SameCell(a.GetOneValue(2, 0), tagComplex{1, 1}));  // outside: unchanged
    a *= b;
    // (-1 + i) * 2 = -2 + 2i, on the cells the subtraction left.
    EXPECT_TRUE(SameCell(a.GetOneValue(0, 0), tagComplex{-2, 2}));
    EXPECT_TRUE(SameCell((a * CComplexMat()).GetOneValue(0, 0), tagComplex{0, 0}));
}

TEST(CComplexMatArithmetic, RangedInPlaceOperations) {
    CComplexMat m(2, 2, 1, 1.0, 1.0);
    // The two arguments act on the real and imaginary parts separately: (1, 1) becomes (2, 3).
    m.MulValue(2.0, 3.0);
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 1), tagComplex{2, 3}));
    tagMATRIX_OPERATOR_RANGE row0{0, 0, 1};
    m.AddValue(1.0, -1.0, &row0, nullptr);
    m.SubValue(0.5, 0.5, nullptr, nullptr);
    m.DivValue(2.0, 0.5, &row0, nullptr);
    // Row 0 goes (2, 3), (3, 2), (2.5, 1.5), (1.25, 3). Row 1 sees only the subtraction over the
    // whole matrix and ends at (1.5, 2.5).
    EXPECT_TRUE(SameCell(m.GetOneValue(0, 1), tagComplex{1.25, 3}));
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 0), tagComplex{1.5, 2.5}));
    // A true complex product, unlike MulValue: (1.25 + 3i) * i = -3 + 1.25i.
    m.MulComplex(tagComplex{0.0, 1.0}, &row0, nullptr);
    EXPECT_TRUE(SameCell(m.GetOneValue(0, 0), tagComplex{-3, 1.25}));
    m.DivValue(0.0, 0.0, &row0, nullptr);  // IEEE, no check
    EXPECT_TRUE(std::isinf(m.GetOneValue(0, 0).re));
}

TEST(CComplexMatArithmetic, ThresholdsAreStrictAndSkipNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CComplexMat m(1, 4);
    m.SetOneValue(0, 0, -1.0, -1.0);
    m.SetOneValue(0, 1, 0.0, 5.0);
    m.SetOneValue(0, 2, nan, nan);
    m.SetOneValue(0, 3, 2.0, -7.0);
    m.Threshold_R_Min(0.0, 0.0);
    EXPECT_TRUE(SameCell(m.GetOneValue(0, 0), tagComplex{0, -1}));  // imaginary part left alone
    EXPECT_TRUE(std::isnan(m.GetOneValue(0, 2).re));
    // The second argument is the replacement. 2.0 equals the limit and stays; a comparison that
    // included the limit would write 9.0.
    m.Threshold_R_Max(2.0, 9.0);
    EXPECT_EQ(m.GetOneValue(0, 3).re, 2.0);
    m.Threshold_I_Max(4.0, 4.0);
    m.Threshold_I_Min(-5.0, -5.0);
    EXPECT_EQ(m.GetOneValue(0, 1).im, 4.0);
    EXPECT_EQ(m.GetOneValue(0, 3).im, -5.0);
    // A NaN compares false with either limit, so no threshold replaces it.
    EXPECT_TRUE(std::isnan(m.GetOneValue(0, 2).im));
}

TEST(CComplexMatArithmetic, CustomOperatorSeesAbsolutePositions) {
    CComplexMat m(4, 4, 1, 0.0, 0.0);
    tagMATRIX_OPERATOR_RANGE rows{1, 3, 2}, cols{2, 3, 1};  // row 1 only: rows 1-2 form the one block
    // The callback gets matrix indices here, not ordinals. The row range spans 3 rows with step 2,
    // and 3 / 2 gives one block, so row 3 is not visited.
    m.CustomOperator(&StampAbsolute, 42, &rows, &cols);
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 2), tagComplex{1002, 42}));
    EXPECT_TRUE(SameCell(m.GetOneValue(1, 3), tagComplex{1003, 42}));
    EXPECT_TRUE(SameCell(m.GetOneValue(3, 3), tagComplex{0, 0}));
    m.CustomOperator(nullptr, 0);  // no callback: nothing happens
}

TEST(CComplexMatPaired, AddComplexMismatchTracesAndAddsTheCommonPart) {
    CComplexMat src = IndexedMatrix(2, 3);
    CComplexMat dst(2, 2, 1, 1.0, 1.0);
    TraceCapture trace;
    // The widths differ, 2 against 3. That is traced once at info level and is no refusal: the
    // common 2 x 2 part is still added.
    dst.AddComplex(src);
    ASSERT_EQ(trace.Lines().size(), 1u);
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, kAddMismatch));
    // 1 + 101 = 102 and 1 - 101 = -100; the subtraction below takes both back to 1.
    EXPECT_TRUE(SameCell(dst.GetOneValue(1, 1), tagComplex{102, -100}));
    dst.SubComplex(src, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO,
                          "CComplexMat::SubComplex range not match, nRows=2, nSrcRows=2, nCols=2, nSrcCols=3\r\n"));
    EXPECT_TRUE(SameCell(dst.GetOneValue(1, 1), tagComplex{1, 1}));
}

TEST(CComplexMatPaired, ComponentOperationsMovePartsAndRefuseBoth) {
    CComplexMat src(1, 2, 1, 3.0, 5.0);
    CComplexMat dst(1, 2, 1, 1.0, 1.0);
    // The source part is named first, the destination part second: the imaginary 5 is added to the
    // real 1, giving 6. The subtraction then takes the real 3 from the imaginary 1, giving -2.
    dst.AddComplexComponent(src, MATRIX_VALUE_IMAG, MATRIX_VALUE_REAL);
    EXPECT_TRUE(SameCell(dst.GetOneValue(0, 1), tagComplex{6, 1}));
    dst.SubComplexComponent(src, MATRIX_VALUE_REAL, MATRIX_VALUE_IMAG);
    EXPECT_TRUE(SameCell(dst.GetOneValue(0, 1), tagComplex{6, -2}));
    // MATRIX_VALUE_BOTH and a value outside the enumeration leave the destination unchanged.
    dst.AddComplexComponent(src, MATRIX_VALUE_BOTH, MATRIX_VALUE_REAL);
    dst.SubComplexComponent(src, MATRIX_VALUE_REAL, static_cast<eMATRIX_VALUE_TYPE>(7));
    EXPECT_TRUE(SameCell(dst.GetOneValue(0, 1), tagComplex{6, -2}));
    TraceCapture trace;
    CComplexMat wide(1, 3, 1, 0.0, 0.0);
    dst.AddComplexComponent(wide, MATRIX_VALUE_REAL, MATRIX_VALUE_REAL);
    EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, "CComplexMat::AddComplexComponent range not match, nRows=1, "
                                          "nSrcRows=1, nCols=2, nSrcCols=3\r\n"));
}

TEST(CComplexMatPaired, CopyToSpreadsSourceRowsOverSteppedDestinationRows) {
    CComplexMat src = IndexedMatrix(6, 3);
    CComplexMat dst(8, 3, 1, -1.0, -1.0);
    // Both ranges select four rows, so source rows 1, 2, 3, 4 land on rows 0, 2, 4, 6. The
    // selections are what must match, not the matrix sizes, hence no trace.
    tagMATRIX_OPERATOR_RANGE dstRows{0, 7, 2}, srcRows{1, 4, 1};
    TraceCapture trace;
    src.CopyTo(dst, nullptr, 0, &dstRows, nullptr, &srcRows, nullptr);
    EXPECT_TRUE(trace.Lines().empty());
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(SameCell(dst.GetOneValue(2 * i, c), src.GetOneValue(1 + i, c)));
            EXPECT_TRUE(SameCell(dst.GetOneValue(2 * i + 1, c), tagComplex{-1, -1}));
        }
}

TEST(CComplexMatPaired, CopyToMismatchUsesTheDestinationWording) {
    CComplexMat src = IndexedMatrix(3, 3);
    CComplexMat dst(2, 4, 1, 0.0, 0.0);
    TraceCapture trace;
    // Here the object is the source, so the message calls the other matrix Dst where AddComplex
    // says Src. The common 2 x 3 part is copied and column 3 keeps its zeros.
    src.CopyTo(dst);
    EXPECT_TRUE(
        trace.Has(DBG_LEVEL_INFO, "CComplexMat::CopyTo range not match, nRows=3, nDstRows=2, nCols=3, nDstCols=4\r\n"));
    EXPECT_TRUE(SameCell(dst.GetOneValue(1, 2), tagComplex{102, -102}));
    EXPECT_TRUE(SameCell(dst.GetOneValue(1, 3), tagComplex{0, 0}));
}

TEST(CComplexMatPaired, CopyToCallbacksDecideTheDestination) {
    CComplexMat src = IndexedMatrix(3, 3);
    CComplexMat dst(3, 3, 1, 7.0, 7.0);
    // A callback replaces the plain copy; nothing is copied before or after it.
    src.CopyTo(dst, &WriteNothing, 0);
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(SameCell(dst.buffer.GetArray()[i], tagComplex{7, 7}));
    tagMATRIX_OPERATOR_RANGE cols{1, 2, 1};
    src.CopyTo(dst, &StampPosition, 99, nullptr, &cols, nullptr, &cols);
    EXPECT_TRUE(SameCell(dst.GetOneValue(2, 2), tagComplex{21, 99}));  // ordinals, not indices
    EXPECT_TRUE(SameCell(dst.GetOneValue(2, 0), tagComplex{7, 7}));
}

TEST(CComplexMatPaired, CopyToWithinOneBufferReadsTheSourceFirst) {
    // Rows 0..3 onto rows 1..4 of the same cells: a forward copy would smear row 0 downwards.
    CComplexMat m = IndexedMatrix(5, 4);
    // A second holder of the same buffer, so the overlap has to be noticed by the cells and not by
    // the object's address.
    CComplexMat alias = m;
    tagMATRIX_OPERATOR_RANGE dstRows{1, 4, 1}, srcRows{0, 3, 1};
    alias.CopyTo(m, nullptr, 0, &dstRows, nullptr, &srcRows, nullptr);
    for (int r = 1; r < 5; ++r) EXPECT_EQ(m.GetOneValue(r, 2).re, (r - 1) * 100.0 + 2) << r;

    // Overlapping columns with a step take the other, cell-by-cell road.
    CComplexMat n = IndexedMatrix(1, 8);
    tagMATRIX_OPERATOR_RANGE dstCols{2, 7, 1}, srcCols{0, 5, 1};
    // Column 4 must become -2, from the old column 2. Working forward in place would read column 2
    // after it had been overwritten from column 0, and give 0.
    n.CopyTo(n, &Negate, 0, nullptr, &dstCols, nullptr, &srcCols);
    for (int c = 2; c < 8; ++c) EXPECT_EQ(n.GetOneValue(0, c).re, -(c - 2.0)) << c;

    CComplexMat k = IndexedMatrix(1, 9);
    tagMATRIX_OPERATOR_RANGE dstStep{1, 8, 2}, srcStep{0, 3, 1};
    // Columns 0, 1, 2, 3 go to 1, 3, 5, 7. Column 3 must get the old 1, though column 1 has itself
    // been a target.
    k.CopyTo(k, nullptr, 0, nullptr, &dstStep, nullptr, &srcStep);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k.GetOneValue(0, 1 + 2 * i).re, i) << i;
}

TEST(CComplexMatPaired, AddComplexWithinOneBufferReadsTheSourceFirst) {
    CComplexMat m(1, 4, 1, 1.0, 0.0);
    tagMATRIX_OPERATOR_RANGE dst{1, 3, 1}, src{0, 2, 1};
    // AddComplex takes the source ranges before the destination ranges, the reverse of CopyTo.
    // Adding forward in place would build a running sum of 2, 3, 4 instead of 2 throughout.
    m.AddComplex(m, nullptr, &src, nullptr, &dst);
    for (int c = 1; c < 4; ++c) EXPECT_EQ(m.GetOneValue(0, c).re, 2.0) << c;
}

TEST(CComplexMatPaired, CopyExtractsASteppedSelection) {
    CComplexMat m = IndexedMatrix(4, 6);
    tagMATRIX_OPERATOR_RANGE cols{0, 5, 2};
    // The step of 2 picks columns 0, 2 and 4, packed side by side in the result.
    CComplexMat part = m.Copy(nullptr, 0, nullptr, &cols);
    ASSERT_EQ(part.nRows, 4);
    ASSERT_EQ(part.nCols, 3);
    for (int r = 0; r < 4; ++r)
        for (int j = 0; j < 3; ++j) EXPECT_TRUE(SameCell(part.GetOneValue(r, j), m.GetOneValue(r, 2 * j)));
    part.SetOneValue(0, 0, 1e6, 0.0);
    EXPECT_EQ(m.GetOneValue(0, 0).re, 0.0);  // a buffer of its own

    // First lies after last, which selects no rows. The copy is then empty but still reports the
    // full 6 columns.
    tagMATRIX_OPERATOR_RANGE none{3, 1, 1};
    CComplexMat empty = m.Copy(nullptr, 0, &none, nullptr);
    EXPECT_EQ(empty.nRows, 0);
    EXPECT_EQ(empty.nCols, 6);
}

TEST(CComplexMatPaired, CompareWithToleranceAndCallback) {
    CComplexMat a = IndexedMatrix(3, 3);
    EXPECT_EQ(a.Compare(a), 1);
    CComplexMat b(3, 3);
    a.CopyTo(b);
    b.SetOneValue(2, 2, 202.5, -202.0);
    EXPECT_EQ(a.Compare(b, nullptr, 0, 0.5), 1);  // exactly the tolerance passes
    EXPECT_EQ(a.Compare(b, nullptr, 0, 0.25), 0);
    EXPECT_EQ(a.Compare(b, &RealsEqual, 0, 0.0), 0);
    b.SetOneValue(2, 2, 202.0, 1e9);
    // The imaginary parts differ by far more than the tolerance of 0, yet the callback alone
    // decides.
    EXPECT_EQ(a.Compare(b, &RealsEqual, 0, 0.0), 1);

    CComplexMat c(1, 1);
    a.CopyTo(c);
    CComplexMat none(0, 0);
    EXPECT_EQ(a.Compare(none), 1);  // nothing compared
}

TEST(CComplexMatPaired, CompareCountsNaNAsADifference) {
    CComplexMat a(1, 2, 1, 1.0, 1.0);
    CComplexMat b(1, 2, 1, 1.0, 1.0);
    b.SetOneValue(0, 1, std::numeric_limits<double>::quiet_NaN(), 1.0);
    // A NaN difference is not greater than any tolerance, so a test for "greater" would let it
    // pass, even at 1e9. It must count as a mismatch from either side.
    EXPECT_EQ(a.Compare(b, nullptr, 0, 1e9), 0);
    EXPECT_EQ(b.Compare(a, nullptr, 0, 1e9), 0);
}

TEST(CComplexMatPaired, CrossMulMultipliesPartsIndependently) {
    CComplexMat a(1, 1), b(1, 1);
    a.SetOneValue(0, 0, 1, 1);
    b.SetOneValue(0, 0, 2, 3);
    // Real times real and imaginary times imaginary: (1 * 2, 1 * 3). The complex product would be
    // (-1, 5).
    EXPECT_TRUE(SameCell(a.CrossMul(b).GetOneValue(0, 0), tagComplex{2, 3}));

    CComplexMat x(2, 3, 1, 1.0, 0.0), y(2, 3, 1, 1.0, 0.0), z(3, 4, 1, 1.0, 0.0);
    // 3 columns do not meet 2 rows, so the result is an empty matrix.
    EXPECT_EQ(x.CrossMul(y).Size(), 0);
    CComplexMat p = x.CrossMul(z);
    EXPECT_EQ(p.nRows, 2);
    EXPECT_EQ(p.nCols, 4);
    // The sum of three products 1 * 1 along the inner dimension.
    EXPECT_TRUE(SameCell(p.GetOneValue(1, 3), tagComplex{3, 0}));
}
