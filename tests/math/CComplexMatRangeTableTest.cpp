// Every ranged operation over a table of awkward ranges and empty or small matrices: no cell
// outside the matrix is touched (ASan), and none outside the selection is changed.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "MatrixTestSupport.h"
#include "dataprocess/math/SpectrumShift_internal.h"

namespace {
using Range = tagMATRIX_OPERATOR_RANGE;
// this matrix, its ranges, the other matrix (same shape), its ranges
using RangedOp = std::function<void(CComplexMat&, Range*, Range*, CComplexMat&, Range*, Range*)>;

// Gives a result that differs from the source cell by 1 in the real part, so a callback run on a
// cell outside the selection would show up as a change.
void AddOne(int, int, const tagComplex& src, tagComplex& dst, uint64_t) { dst = tagComplex{src.re + 1, src.im}; }
// Returns 1 for each pair of cells and writes to neither, so a change seen after Compare cannot
// come from this callback.
int Always(int, int, const tagComplex&, tagComplex&, double, uint64_t) { return 1; }

// Brings operations with different signatures into one form, each under the name used in failure
// messages. The first matrix is the one checked for stray changes, the second only supplies
// operands. Argument order differs between the wrapped calls: AddComplex, SubComplex and Compare
// take the ranges of the other matrix first, while CopyTo, called on the other matrix, takes those
// of the target m first.
std::vector<std::pair<const char*, RangedOp>> Operations() {
    return {
        {"SetValue", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.SetValue(9, 9, r, c); }},
        {"AddValue", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.AddValue(1, 2, r, c); }},
        {"SubValue", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.SubValue(1, 2, r, c); }},
        {"MulValue", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.MulValue(3, 2, r, c); }},
        {"DivValue", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.DivValue(3, 2, r, c); }},
        {"MulComplex",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.MulComplex({0, 1}, r, c); }},
        {"Threshold_R_Min",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.Threshold_R_Min(1e9, 5, r, c); }},
        {"Threshold_R_Max",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.Threshold_R_Max(-1e9, 5, r, c); }},
        {"Threshold_I_Min",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.Threshold_I_Min(1e9, 5, r, c); }},
        {"Threshold_I_Max",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.Threshold_I_Max(-1e9, 5, r, c); }},
        {"CustomOperator",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) { m.CustomOperator(&AddOne, 0, r, c); }},
        {"FetchFillDataArray",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*, Range*) {
             // The size of a copy of the same selection tells how many values the fetch writes and
             // the fill reads.
             const size_t n = static_cast<size_t>(m.Copy(nullptr, 0, r, c).Size());
             std::vector<double> re(n), im(n);  // exactly the selection: ASan guards the rest
             m.FetchDataArray(re.data(), im.data(), r, c);
             // Changing the values between fetch and fill makes a fill that lands on the wrong
             // cells visible.
             for (double& v : re) v += 1;
             m.FillDataArray(re.data(), im.data(), r, c);
         }},
        {"AddComplex", [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr,
                          Range* oc) { m.AddComplex(o, orr, oc, r, c); }},
        {"SubComplex", [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr,
                          Range* oc) { m.SubComplex(o, orr, oc, r, c); }},
        {"AddComplexComponent",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr, Range* oc) {
             m.AddComplexComponent(o, MATRIX_VALUE_IMAG, MATRIX_VALUE_REAL, orr, oc, r, c);
         }},
        {"SubComplexComponent",
         [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr, Range* oc) {
             m.SubComplexComponent(o, MATRIX_VALUE_REAL, MATRIX_VALUE_IMAG, orr, oc, r, c);
         }},
        {"CopyTo", [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr,
                      Range* oc) { o.CopyTo(m, nullptr, 0, r, c, orr, oc); }},
        {"CopyToCallback", [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr,
                              Range* oc) { o.CopyTo(m, &AddOne, 0, r, c, orr, oc); }},
        {"Compare", [](CComplexMat& m, Range* r, Range* c, CComplexMat& o, Range* orr,
                       Range* oc) { m.Compare(o, &Always, 0, 0.0, orr, oc, r, c); }},
        {"RowShift", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*,
                        Range*) { RowShiftComplexArray(m.buffer.GetArray(), m.nRows, m.nCols, r, c); }},
        {"RowShift_Invert", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*,
                               Range*) { RowShiftComplexArray_Invert(m.buffer.GetArray(), m.nRows, m.nCols, r, c); }},
        {"ColShift", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*,
                        Range*) { ColShiftComplexArray(m.buffer.GetArray(), m.nRows, m.nCols, r, c); }},
        {"ColShift_Invert", [](CComplexMat& m, Range* r, Range* c, CComplexMat&, Range*,
                               Range*) { ColShiftComplexArray_Invert(m.buffer.GetArray(), m.nRows, m.nCols, r, c); }},
    };
}

// Whether index i is selected by a normalised record, walked the plain way.
bool Selected(const Range& r, int i) {
    // The end is inclusive but is hit only if the steps land on it: {1, 6, 2} visits 1, 3 and 5
    // and stops before 7. The step must be positive here, because a step of 0 would loop forever
    // once start is not above end.
    for (int k = r.start; k <= r.end; k += r.step)
        if (k == i) return true;
    return false;
}

// An empty optional stands for a null range pointer. The records cover negative bounds, a start
// after the end, zero and negative steps, an end past the matrix, a range wholly outside it, a
// single index, and a span of 5 that is no multiple of its step 2.
const std::optional<Range> kRanges[] = {
    std::nullopt, Range{-3, -1, 0}, Range{5, 2, 1}, Range{2, 9, 0}, Range{7, 100, 3},
    Range{-5, 3, -2}, Range{0, 0, 1}, Range{20, 30, 1}, Range{1, 6, 2},
};
}  // namespace

TEST(CComplexMatRangeTable, NoOperationReachesOutsideItsSelection) {
    const std::pair<int, int> shapes[] = {{0, 0}, {0, 5}, {5, 0}, {10, 8}};
    const auto ops = Operations();
    for (auto [rows, cols] : shapes) {
        for (const auto& rowCase : kRanges) {
            for (const auto& colCase : kRanges) {
                for (const auto& [name, op] : ops) {
                    // Fresh matrices for each operation keep the changes made by one from reaching
                    // the next.
                    CComplexMat m = IndexedMatrix(rows, cols);
                    CComplexMat other = IndexedMatrix(rows, cols);
                    // Both matrices come from the same call, so without this scaling a stray copy
                    // from other into m would write equal values and go unnoticed.
                    other *= tagComplex{0.5, 2.0};
                    const auto before = Snapshot(m);
                    Range r = rowCase.value_or(Range{}), c = colCase.value_or(Range{});
                    // The other matrix gets its own records, because an operation may rewrite the
                    // ones it is given.
                    Range orr = r, oc = c;
                    Range* rp = rowCase ? &r : nullptr;
                    Range* cp = colCase ? &c : nullptr;
                    op(m, rp, cp, other, rowCase ? &orr : nullptr, colCase ? &oc : nullptr);

                    // A null pointer selects the whole dimension, so the check needs a full record
                    // in its place.
                    Range wholeRows{0, rows - 1, 1}, wholeCols{0, cols - 1, 1};
                    // Read after the operation on purpose: r and c are expected to have been
                    // normalised in place by then. The raw {2, 9, 0} would keep Selected from
                    // ending. With no rows or no columns the loops below never reach Selected.
                    const Range& nr = rowCase ? r : wholeRows;
                    const Range& nc = colCase ? c : wholeCols;
                    for (int i = 0; i < rows; ++i)
                        for (int j = 0; j < cols; ++j) {
                            // Selected cells are skipped, so this test says nothing about the
                            // values an operation should produce, only about where it may write.
                            if (Selected(nr, i) && Selected(nc, j)) continue;
                            EXPECT_TRUE(SameCell(m.GetOneValue(i, j), before[static_cast<size_t>(i) * cols + j]))
                                << name << " on " << rows << "x" << cols << " changed (" << i << ", " << j << ")";
                        }
                    // A matrix without cells has to give an empty copy, whatever the ranges ask
                    // for.
                    if (rows == 0 || cols == 0) {
                        EXPECT_EQ(m.Copy(nullptr, 0, rp, cp).Size(), 0) << name;
                    }
                }
            }
        }
    }
}

// Runs each pairing of target and source shapes, including sources larger than the target. The
// offsets lie before the first column, inside the matrix, exactly one past the last column (cols)
// and beyond it. Staying inside the buffers is left to ASan; the test itself only checks that the
// row count is kept.
TEST(CComplexMatRangeTable, UpdateDataStaysInside) {
    const std::pair<int, int> shapes[] = {{0, 0}, {0, 5}, {5, 0}, {10, 8}};
    for (auto [rows, cols] : shapes)
        for (auto [srcRows, srcCols] : shapes)
            for (const auto& rowCase : kRanges)
                for (const auto& colCase : kRanges)
                    for (int offset : {-1, 0, 3, cols, cols + 1}) {
                        CComplexMat m = IndexedMatrix(rows, cols);
                        CComplexMat src = IndexedMatrix(srcRows, srcCols);
                        Range r = rowCase.value_or(Range{}), c = colCase.value_or(Range{});
                        m.UpdateData(src, rowCase ? &r : nullptr, colCase ? &c : nullptr, offset);
                        EXPECT_EQ(m.nRows, rows);
                    }
}
