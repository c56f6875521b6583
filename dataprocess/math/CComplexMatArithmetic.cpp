// Whole-matrix operators and ranged in-place operations of CComplexMat.
#include <algorithm>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
// Takes the operands by reference but builds a new value, so c = Mul(c, v) reads both old parts
// before either is overwritten.
inline tagComplex Mul(const tagComplex& a, const tagComplex& z) {
    return tagComplex{a.re * z.re - a.im * z.im, a.im * z.re + a.re * z.im};
}

// Multiplies by the conjugate of z and divides by its squared modulus. For (1, 2) / (3, 4), d is
// 25 and the result is (11 / 25, 2 / 25) = (0.44, 0.08). A zero z makes d zero, and a finite a
// then gives NaN in both parts.
inline tagComplex Div(const tagComplex& a, const tagComplex& z) {
    const double d = z.re * z.re + z.im * z.im;
    return tagComplex{(a.re * z.re + a.im * z.im) / d, (a.im * z.re - a.re * z.im) / d};
}

// Every cell of m through fn, in place.
template <class Fn>
void ForEachCell(CComplexMat& m, Fn&& fn) {
    // Rows are stored without gaps, so one linear index covers the matrix and the shape does not
    // matter.
    tagComplex* cells = m.buffer.GetArray();
    const int n = m.Size();
    for (int i = 0; i < n; ++i) fn(cells[i]);
}

// A new matrix of m's size whose cells are fn(cell of m).
template <class Fn>
CComplexMat MapCells(const CComplexMat& m, Fn&& fn) {
    // Left unfilled, because the loop below writes every cell.
    CComplexMat result(m.nRows, m.nCols);
    const tagComplex* in = m.buffer.GetArray();
    tagComplex* out = result.buffer.GetArray();
    // Counted from the result, not from m: if the allocation failed the result is 0 x 0 and the
    // loop does not run.
    const int n = result.Size();
    for (int i = 0; i < n; ++i) out[i] = fn(in[i]);
    return result;
}

// Compound form: this matrix's cells in the region common to both become fn(cell, cell of b).
template <class Fn>
void CombineInPlace(CComplexMat& m, const CComplexMat& b, Fn&& fn) {
    // The smaller extent in each direction, so that neither matrix is indexed outside its shape.
    const int rows = std::min(m.nRows, b.nRows), cols = std::min(m.nCols, b.nCols);
    tagComplex* x = m.buffer.GetArray();
    const tagComplex* y = b.buffer.GetArray();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Each matrix has its own row stride. In row 1, a 2 x 3 matrix starts at index 3 and a
            // 4 x 2 matrix at index 2, so one shared index would pair the wrong cells.
            tagComplex& cell = x[static_cast<ptrdiff_t>(r) * m.nCols + c];
            // b may be the same matrix or share its cells with the same shape: a cell is read
            // before it is written and is not visited again.
            cell = fn(cell, y[static_cast<ptrdiff_t>(r) * b.nCols + c]);
        }
}

// Returning form: m's size, (0, 0) outside the common region.
template <class Fn>
CComplexMat Combine(const CComplexMat& m, const CComplexMat& b, Fn&& fn) {
    // The zero fill is needed here, unlike in MapCells, since the loop skips cells that b does not
    // cover.
    CComplexMat result(m.nRows, m.nCols, 1, 0.0, 0.0);
    const int rows = std::min(m.nRows, b.nRows), cols = std::min(m.nCols, b.nCols);
    const tagComplex* x = m.buffer.GetArray();
    const tagComplex* y = b.buffer.GetArray();
    tagComplex* out = result.buffer.GetArray();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const ptrdiff_t k = static_cast<ptrdiff_t>(r) * m.nCols + c;
            out[k] = fn(x[k], y[static_cast<ptrdiff_t>(r) * b.nCols + c]);
        }
    return result;
}

// Selecting may normalise the caller's range records, so the ranges can differ after the call.
CellSelection Select(CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}

// For operations that depend on the cell's value alone; the ordinals from ForEachSelectedCell are
// dropped.
template <class Fn>
void ForSelected(CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, Fn&& fn) {
    ForEachSelectedCell(Select(m, rowRange, colRange), [&](int, int, tagComplex& c) { fn(c); });
}
} // namespace

// Holding z by reference is enough in the returning forms even when z is a cell of this matrix,
// because the results go into a separate buffer.
CComplexMat CComplexMat::operator+(const tagComplex& z) const {
    return MapCells(*this, [&](const tagComplex& a) { return tagComplex{a.re + z.re, a.im + z.im}; });
}

CComplexMat CComplexMat::operator-(const tagComplex& z) const {
    return MapCells(*this, [&](const tagComplex& a) { return tagComplex{a.re - z.re, a.im - z.im}; });
}

CComplexMat CComplexMat::operator*(double x) const {
    return MapCells(*this, [=](const tagComplex& a) { return tagComplex{x * a.re, x * a.im}; });
}

CComplexMat CComplexMat::operator*(const tagComplex& z) const {
    return MapCells(*this, [&](const tagComplex& a) { return Mul(a, z); });
}

// Divides each part directly instead of multiplying by 1 / x, which could round differently.
CComplexMat CComplexMat::operator/(double x) const {
    return MapCells(*this, [=](const tagComplex& a) { return tagComplex{a.re / x, a.im / x}; });
}

CComplexMat CComplexMat::operator/(const tagComplex& z) const {
    return MapCells(*this, [&](const tagComplex& a) { return Div(a, z); });
}

// Where b is smaller, the uncovered cells of the result are (0, 0), not copies of this matrix's
// cells.
CComplexMat CComplexMat::operator+(const CComplexMat& b) const {
    return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) {
        return tagComplex{x.re + y.re, x.im + y.im};
    });
}

CComplexMat CComplexMat::operator-(const CComplexMat& b) const {
    return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) {
        return tagComplex{x.re - y.re, x.im - y.im};
    });
}

// Pairs cells at equal positions; a 2 x 3 matrix times a 2 x 3 matrix is therefore valid and gives
// 2 x 3.
CComplexMat CComplexMat::operator*(const CComplexMat& b) const {
    return Combine(*this, b, [](const tagComplex& x, const tagComplex& y) { return Mul(x, y); });
}

CComplexMat& CComplexMat::operator+=(const tagComplex& z) {
    const tagComplex v = z; // z may be a cell of this matrix
    ForEachCell(*this, [&](tagComplex& c) { c = tagComplex{c.re + v.re, c.im + v.im}; });
    return *this;
}

CComplexMat& CComplexMat::operator-=(const tagComplex& z) {
    // Without the copy, real parts 5 and 7 with z as the first cell would go wrong: the first
    // becomes 0, and the second would then subtract 0 and stay 7 instead of becoming 2.
    const tagComplex v = z;
    ForEachCell(*this, [&](tagComplex& c) { c = tagComplex{c.re - v.re, c.im - v.im}; });
    return *this;
}

CComplexMat& CComplexMat::operator*=(double x) {
    // x is a double held by value, so the loop cannot change it, even if the caller passed a part
    // of a cell.
    ForEachCell(*this, [=](tagComplex& c) { c = tagComplex{x * c.re, x * c.im}; });
    return *this;
}

CComplexMat& CComplexMat::operator*=(const tagComplex& z) {
    // Copied for the same reason: the product stored in z's own cell would otherwise become the
    // factor for the cells after it.
    const tagComplex v = z;
    ForEachCell(*this, [&](tagComplex& c) { c = Mul(c, v); });
    return *this;
}

CComplexMat& CComplexMat::operator/=(double x) {
    ForEachCell(*this, [=](tagComplex& c) { c = tagComplex{c.re / x, c.im / x}; });
    return *this;
}

CComplexMat& CComplexMat::operator/=(const tagComplex& z) {
    // Without the copy, dividing z's own cell by itself would leave about (1, 0) as the divisor
    // for the cells that follow.
    const tagComplex v = z;
    ForEachCell(*this, [&](tagComplex& c) { c = Div(c, v); });
    return *this;
}

// Writes into the existing buffer, so matrices sharing these cells change too; a = a + b instead
// gives a the buffer of a new result.
CComplexMat& CComplexMat::operator+=(const CComplexMat& b) {
    CombineInPlace(*this, b, [](const tagComplex& x, const tagComplex& y) {
        return tagComplex{x.re + y.re, x.im + y.im};
    });
    return *this;
}

// Subtracting a matrix from itself clears it to zeros where the cells are finite.
CComplexMat& CComplexMat::operator-=(const CComplexMat& b) {
    CombineInPlace(*this, b, [](const tagComplex& x, const tagComplex& y) {
        return tagComplex{x.re - y.re, x.im - y.im};
    });
    return *this;
}

// Mul returns a complete new cell before the assignment, so squaring a matrix with m *= m reads
// unmodified parts.
CComplexMat& CComplexMat::operator*=(const CComplexMat& b) {
    CombineInPlace(*this, b, [](const tagComplex& x, const tagComplex& y) { return Mul(x, y); });
    return *this;
}

// Acts on the two parts independently; pass 0 for a part that should keep its value.
void CComplexMat::AddValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        c.re += a;
        c.im += b;
    });
}

void CComplexMat::SubValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        c.re -= a;
        c.im -= b;
    });
}

// Here the neutral factor is 1: MulValue(2, 1) doubles the real parts and leaves the imaginary
// ones.
void CComplexMat::MulValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        c.re *= a;
        c.im *= b;
    });
}

// Part-wise division, unlike operator/ with a complex divisor. A zero a or b is not caught and
// yields infinities or NaNs in that part.
void CComplexMat::DivValue(double a, double b, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        c.re /= a;
        c.im /= b;
    });
}

// Full complex product, in which both old parts contribute to both new ones; the lambda keeps its
// own copy of z.
void CComplexMat::MulComplex(tagComplex z, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) { c = Mul(c, z); });
}

// Replaces small real parts: with limit 1 and value 0, a real part of 0.5 becomes 0 while 1 stays.
// The imaginary part plays no role in the test and is kept.
void CComplexMat::Threshold_R_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        if (c.re < limit) c.re = value;
    });
}

// Mirror case for large real parts. Setting value equal to limit makes it a clamp.
void CComplexMat::Threshold_R_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        if (c.re > limit) c.re = value;
    });
}

// Tests and replaces the imaginary part alone, so the phase and modulus of a changed cell change
// as well.
void CComplexMat::Threshold_I_Min(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        if (c.im < limit) c.im = value;
    });
}

// Upper limit for the imaginary part. Two calls, this one and Threshold_I_Min, bound it on both
// sides; the order matters if one call's value lies beyond the other's limit.
void CComplexMat::Threshold_I_Max(double limit, double value, tagMATRIX_OPERATOR_RANGE* rowRange,
                                  tagMATRIX_OPERATOR_RANGE* colRange) {
    ForSelected(*this, rowRange, colRange, [=](tagComplex& c) {
        if (c.im > limit) c.im = value;
    });
}

// Runs fn on the selected cells in place, handing it the same cell in both cell arguments.
void CComplexMat::CustomOperator(MatrixCellFunc fn, uint64_t user, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
    if (fn == nullptr) return;
    const CellSelection sel = Select(*this, rowRange, colRange);
    // The callback gets the cell's own row and column, not its ordinal in the selection.
    ForEachSelectedCell(sel, [&](int i, int j, tagComplex& c) {
        // With rowStart 2 and rowStep 3, the second selected row (i = 1) is reported as row 5.
        fn(sel.rowStart + i * sel.rowStep, sel.colStart + j * sel.colStep, c, c, user);
    });
}
