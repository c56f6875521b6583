/*
 * Checks the CComplexMat methods that derive one matrix from another or rework it in place:
 * energy, modulus, phase, angle, conjugate, transpose, windows, half swaps and inverses. The To
 * forms write into a destination supplied by the caller, while the returning forms size a new
 * matrix to the selection. Expected values come from small worked cases and from a numpy batch.
 * Several tests let source and destination share cells, where the result must be as if the source
 * had been read completely first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "MatrixTestSupport.h"
#include "NumpyReference.h"

namespace {
using ToForm = void (CComplexMat::*)(CComplexMat&, tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*,
                                     tagMATRIX_OPERATOR_RANGE*, tagMATRIX_OPERATOR_RANGE*) const;

// The cell's real result in a destination that held (9, 9).
tagComplex Transformed(ToForm to, tagComplex cell) {
    // Both parts of the destination start at 9, so a transform that forgets the imaginary part is
    // noticed.
    CComplexMat src(1, 1, 1, cell.re, cell.im), dst(1, 1, 1, 9.0, 9.0);
    (src.*to)(dst, nullptr, nullptr, nullptr, nullptr);
    return dst.GetOneValue(0, 0);
}
} // namespace

TEST(CComplexMatTransform, CellTransformTable) {
    const double pi = 3.141592653589793;
    // Energy is 10 * log10(re² + im²) with a floor of 0: (3, 4) gives 10 * log10(25), about 13.98,
    // while (0.5, 0.5) would give about -3 and yields 0. Phase is 0 when either part is too close
    // to 0, so -1 does not give pi and j does not give pi / 2. Angle follows the same rule in
    // degrees.
    struct Case {
        const char* name;
        ToForm to;
        tagComplex cell;
        double expected;
    } cases[] = {
        {"energy below 1", &CComplexMat::EnergyTo, {0.5, 0.5}, 0.0},
        {"energy", &CComplexMat::EnergyTo, {3, 4}, 13.979400086720377},
        {"energy of 1", &CComplexMat::EnergyTo, {1, 0}, 0.0},
        {"energy of 0", &CComplexMat::EnergyTo, {0, 0}, 0.0},
        {"phase of -1", &CComplexMat::PhaseTo, {-1, 0}, 0.0},
        {"phase of j", &CComplexMat::PhaseTo, {0, 1}, 0.0},
        {"phase", &CComplexMat::PhaseTo, {1, 1}, pi / 4},
        {"phase at the threshold", &CComplexMat::PhaseTo, {1, 1e-16}, 0.0},
        {"phase above the threshold", &CComplexMat::PhaseTo, {-1, -2e-16}, std::atan2(-2e-16, -1)},
        {"angle", &CComplexMat::AngleTo, {1, 1}, 45.0},
        {"angle of -1", &CComplexMat::AngleTo, {-1, 0}, 0.0},
        {"angle", &CComplexMat::AngleTo, {-1, -1}, -135.0},
        {"modulus", &CComplexMat::ModTo, {3, -4}, 5.0},
        {"squared modulus", &CComplexMat::ModSquareTo, {3, -4}, 25.0},
    };
    for (const Case& c : cases) {
        const tagComplex out = Transformed(c.to, c.cell);
        // Rounding is tolerated for the computed part, but the imaginary part must be exactly 0.
        EXPECT_DOUBLE_EQ(c.expected, out.re) << c.name;
        EXPECT_EQ(0.0, out.im) << c.name;
    }
}

TEST(CComplexMatTransform, AgreesWithNumpy) {
    // A fixed seed gives the same matrix on each run, so a failure can be repeated.
    std::mt19937 rng(4105);
    CComplexMat m = RandomMatrix(rng, 12, 17);
    // 0.3² + 0.2² = 0.13 is about -8.9 dB, so this cell takes the floor of 0.
    m.SetOneValue(0, 0, 0.3, 0.2); // an energy below 0 dB
    m.SetOneValue(0, 1, -2.0, 0.0); // no phase
    NumpyBatch numpy;
    // Add queues a request and returns the index under which its result is fetched after Run.
    // Queuing the four together needs a single Run.
    const int energy = numpy.Add("energy", {m}), mod = numpy.Add("mod", {m});
    const int phase = numpy.Add("phase", {m}), angle = numpy.Add("angle", {m});
    // Without a successful run there are no results to compare, so the test stops here.
    ASSERT_TRUE(numpy.Run());
    EXPECT_TRUE(NearMatrix(m.Energy(), numpy.Result(energy), 1e-13));
    EXPECT_TRUE(NearMatrix(m.Mod(), numpy.Result(mod), 1e-13));
    EXPECT_TRUE(NearMatrix(m.Phase(), numpy.Result(phase), 1e-13));
    EXPECT_TRUE(NearMatrix(m.Angle(), numpy.Result(angle), 1e-13));
}

TEST(CComplexMatTransform, MismatchedSelectionsAreTracedAndCut) {
    const struct {
        ToForm to;
        const char* name;
    } forms[] = {{&CComplexMat::EnergyTo, "EnergyTo"},
                 {&CComplexMat::ModTo, "ModTo"},
                 {&CComplexMat::ModSquareTo, "ModSquareTo"},
                 {&CComplexMat::PhaseTo, "PhaseTo"},
                 {&CComplexMat::AngleTo, "AngleTo"}};
    for (const auto& form : forms) {
        // The source has three columns and the destination two. The call reports the mismatch and
        // then works on the common 2 x 2 part.
        CComplexMat src(2, 3, 1, 3.0, 4.0), dst(2, 2, 1, 9.0, 9.0);
        TraceCapture trace;
        (src.*form.to)(dst, nullptr, nullptr, nullptr, nullptr);
        EXPECT_TRUE(trace.Has(DBG_LEVEL_INFO, std::string("CComplexMat::") + form.name +
                                                  " range not match, nRows=2, nDstRows=2, nCols=3, nDstCols=2\r\n"))
            << form.name;
        // The last common cell held 9 in its imaginary part, so a 0 proves that the transform went
        // on after the trace.
        EXPECT_EQ(0.0, dst.GetOneValue(1, 1).im) << form.name;
    }
}

TEST(CComplexMatTransform, ReturningFormsAreSizedToTheSelection) {
    CComplexMat m = IndexedMatrix(10, 8);
    tagMATRIX_OPERATOR_RANGE rows{2, 5, 1};
    CComplexMat e = m.Energy(&rows, nullptr);
    EXPECT_EQ(4, e.nRows);
    EXPECT_EQ(8, e.nCols);
    // Row 3 of the result is source row 2 + 3 = 5, so the cell was (503, -503) and its squared
    // modulus is 2 * 503².
    EXPECT_DOUBLE_EQ(10 * std::log10(2 * 503.0 * 503.0), e.GetOneValue(3, 3).re);

    // Every second column, written back normalised.
    tagMATRIX_OPERATOR_RANGE cols{1, 7, 2};
    // Columns 1 to 7 hold three whole blocks of 2, so end becomes 6 and columns 1, 3 and 5 are
    // taken. Result column 2 is source column 5, hence 905 in row 9.
    CComplexMat mod = m.Mod(nullptr, &cols);
    EXPECT_EQ(6, cols.end);
    ASSERT_EQ(3, mod.nCols);
    EXPECT_DOUBLE_EQ(std::sqrt(2.0) * 905, mod.GetOneValue(9, 2).re);

    // Empty matrices give empty results.
    CComplexMat noRows(0, 5);
    EXPECT_EQ(0, noRows.Phase().Size());
    EXPECT_EQ(0, CComplexMat().Angle().Size());
}

TEST(CComplexMatTransform, DestinationSharingTheCellsReadsTheOriginals) {
    // Columns 0..2 into columns 1..3 of the same cells: a forward overlap.
    CComplexMat m = RealMatrix({{-1, -2, -3, -4}});
    tagMATRIX_OPERATOR_RANGE to{1, 3, 1}, from{0, 2, 1};
    // Destination ranges come before source ranges. A plain left-to-right loop would overwrite
    // column 1 before reading it and give 1, 1, 1 instead of 1, 2, 3.
    m.ModTo(m, nullptr, &to, nullptr, &from);
    EXPECT_EQ(-1.0, m.GetOneValue(0, 0).re);
    EXPECT_EQ(1.0, m.GetOneValue(0, 1).re);
    EXPECT_EQ(2.0, m.GetOneValue(0, 2).re);
    EXPECT_EQ(3.0, m.GetOneValue(0, 3).re);
}

TEST(CComplexMatTransform, ConjugateAndTranspose) {
    CComplexMat m = IndexedMatrix(2, 3);
    CComplexMat c = m.Conj();
    EXPECT_TRUE(SameCell(tagComplex{102, 102}, c.GetOneValue(1, 2)));
    CComplexMat zero(1, 1, 1, 1.0, 0.0);
    // The sign bit is tested because -0.0 == 0.0 would let a missing negation pass.
    EXPECT_TRUE(std::signbit(zero.Conj().GetOneValue(0, 0).im)); // 0 becomes -0

    CComplexMat wrong(3, 2, 1, 7.0, 7.0);
    // ConjTo leaves a destination of another shape untouched, unlike the cell transforms above,
    // which cut to the common part.
    m.ConjTo(wrong);
    EXPECT_TRUE(SameCell(tagComplex{7, 7}, wrong.GetOneValue(0, 0)));

    CComplexMat t = m.Trans();
    ASSERT_EQ(3, t.nRows);
    ASSERT_EQ(2, t.nCols);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_TRUE(SameCell(m.GetOneValue(j, i), t.GetOneValue(i, j)));
    // A destination with the shape of the source is wrong here: the transpose of a 2 x 3 matrix
    // needs 3 x 2.
    CComplexMat same(2, 3, 1, 7.0, 7.0);
    m.TransTo(same);
    EXPECT_TRUE(SameCell(tagComplex{7, 7}, same.GetOneValue(1, 1)));

    // A square matrix transposed into its own cells.
    CComplexMat square = IndexedMatrix(3, 3);
    CComplexMat expected = square.Trans();
    CComplexMat shared = square;
    // Both names address the same cells. Writing (0, 1) before its old value is saved would lose
    // what belongs in (1, 0), so the expected result is taken beforehand.
    square.TransTo(shared);
    EXPECT_TRUE(NearMatrix(square, expected, 0.0));
}

TEST(CComplexMatTransform, Windows) {
    const double window[] = {2.0, 3.0, 5.0, 7.0};
    CComplexMat m(3, 4, 1, 1.0, -1.0);
    // Factor k scales column k in each row, and columns from the count onwards keep their values.
    m.ApplyRowWindow(window, 2);
    EXPECT_TRUE(SameCell(tagComplex{2, -2}, m.GetOneValue(2, 0)));
    EXPECT_TRUE(SameCell(tagComplex{3, -3}, m.GetOneValue(2, 1)));
    EXPECT_TRUE(SameCell(tagComplex{1, -1}, m.GetOneValue(2, 2)));

    // Selected columns 1 and 3 of rows 0 and 2; a count beyond the selection stops at it.
    CComplexMat n(4, 5, 1, 1.0, 1.0);
    tagMATRIX_OPERATOR_RANGE rows{0, 3, 2}, cols{1, 4, 2};
    // Factors are counted along the selection and not by column number: column 1 takes window[0]
    // and column 3 takes window[1].
    n.ApplyRowWindow(window, 4, &rows, &cols);
    EXPECT_TRUE(SameCell(tagComplex{2, 2}, n.GetOneValue(0, 1)));
    EXPECT_TRUE(SameCell(tagComplex{3, 3}, n.GetOneValue(2, 3)));
    EXPECT_TRUE(SameCell(tagComplex{1, 1}, n.GetOneValue(1, 1)));
    EXPECT_TRUE(SameCell(tagComplex{1, 1}, n.GetOneValue(0, 2)));

    CComplexMat c(3, 2, 1, 1.0, 1.0);
    // Here factor k scales the whole of row k, so row 2 lies beyond the count and stays.
    c.ApplyColWindow(window, 2);
    EXPECT_TRUE(SameCell(tagComplex{2, 2}, c.GetOneValue(0, 1)));
    EXPECT_TRUE(SameCell(tagComplex{3, 3}, c.GetOneValue(1, 0)));
    EXPECT_TRUE(SameCell(tagComplex{1, 1}, c.GetOneValue(2, 1)));

    // A null window changes nothing but still normalises the records.
    tagMATRIX_OPERATOR_RANGE r{-1, 99, 0};
    c.ApplyColWindow(nullptr, 2, &r, nullptr);
    // A negative count is treated as no factors at all.
    c.ApplyRowWindow(window, -3);
    EXPECT_EQ(2, r.end);
    EXPECT_TRUE(SameCell(tagComplex{2, 2}, c.GetOneValue(0, 1)));
}

TEST(CComplexMatTransform, HalfSwaps) {
    CComplexMat m = RealMatrix({{0, 1, 2, 3, 4}, {10, 11, 12, 13, 14}});
    // With five columns the last two move to the front, giving 3, 4, 0, 1, 2. For an odd count a
    // second RowShift would not restore the order, so the inverse is a separate method.
    m.RowShift();
    EXPECT_EQ(3.0, m.GetOneValue(1, 0).re - 10);
    EXPECT_EQ(2.0, m.GetOneValue(0, 4).re);
    m.RowShift_Invert();
    EXPECT_EQ(0.0, m.GetOneValue(0, 0).re);
    EXPECT_EQ(14.0, m.GetOneValue(1, 4).re);

    CComplexMat c = IndexedMatrix(4, 3);
    tagMATRIX_OPERATOR_RANGE cols{1, 2, 1};
    // The upper and lower row halves change places inside columns 1 and 2. Cell (0, 1) receives
    // 201 from row 2, while column 0 stays.
    c.ColShift(nullptr, &cols);
    EXPECT_EQ(201.0, c.GetOneValue(0, 1).re);
    EXPECT_EQ(0.0, c.GetOneValue(0, 0).re);
    c.ColShift_Invert(nullptr, &cols);
    EXPECT_TRUE(NearMatrix(c, IndexedMatrix(4, 3), 0.0));
}

TEST(CComplexMatTransform, Inverses) {
    CComplexMat m(2, 2);
    const double re[] = {4, 7, 2, 6}, im[] = {2, 0, 0, 4};
    m.FillDataArray(re, im);
    // InvR inverts the real parts alone: the determinant is 4 * 6 - 7 * 2 = 10, so the first cell
    // is 6 / 10. The imaginary parts of m play no role and come out as 0.
    CComplexMat inv = m.InvR();
    ASSERT_EQ(2, inv.nRows);
    ASSERT_EQ(2, inv.nCols);
    const double expected[] = {0.6, -0.7, -0.2, 0.4};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(expected[k], inv.buffer.GetArray()[k].re, 1e-15);
        EXPECT_EQ(0.0, inv.buffer.GetArray()[k].im);
    }
    // InvI does the same with the imaginary parts, 2 and 4 on the diagonal, and puts 1 / 2 and 1 /
    // 4 into the imaginary parts of its result.
    CComplexMat invI = m.InvI();
    EXPECT_EQ(0.5, invI.GetOneValue(0, 0).im);
    EXPECT_EQ(0.25, invI.GetOneValue(1, 1).im);
    EXPECT_EQ(0.0, invI.GetOneValue(0, 0).re);
    // This matrix is not changed.
    EXPECT_EQ(4.0, m.GetOneValue(0, 0).re);

    // The determinant 1 * 4 - 2 * 2 is 0. A matrix that cannot be inverted yields an empty result,
    // so callers have to check the size.
    EXPECT_EQ(0, RealMatrix({{1, 2}, {2, 4}}).InvR().nRows);
    EXPECT_EQ(0, RealMatrix({{1, 2}, {2, 4}}).InvI().nRows); // imaginary parts all 0
    CComplexMat wide(2, 3, 1, 1.0, 1.0);
    EXPECT_EQ(0, wide.InvR().nRows);
    EXPECT_EQ(0, wide.InvR().nCols);
    EXPECT_EQ(0, CComplexMat().InvR().Size());
}
