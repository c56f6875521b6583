// Transforms of CComplexMat: conjugate, transpose, per-cell real results, windows, half swaps
// and the inverses of the real-part and imaginary-part matrices.
#include <algorithm>
#include <cmath>
#include <vector>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/GaussJordanInverse_internal.h"
#include "dataprocess/math/MatrixRange_internal.h"
#include "dataprocess/math/SpectrumShift_internal.h"

namespace {
CellSelection Select(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}

bool SameCells(const CComplexMat& a, const CComplexMat& b) {
    // Two matrices without cells do not count as sharing. Only the start of the arrays is
    // compared, which is enough for the whole-matrix use in TransTo.
    return a.buffer.GetArray() != nullptr && a.buffer.GetArray() == b.buffer.GetArray();
}

// dst.re = value(cell), dst.im = 0 over the pairing of this selection with the destination's.
template <class Fn>
void TransformTo(const char* name, const CComplexMat& self, CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                 tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                 tagMATRIX_OPERATOR_RANGE* colRange, Fn&& value) {
    const CellSelection d = Select(dst, dstRowRange, dstColRange);
    const CellSelection s = Select(self, rowRange, colRange);
    CellPairing pair = PairSelections(name, PairRole::kDestination, s, d);
    // The store must live until the loops end, since the read side may point into it after the
    // detach.
    std::vector<tagComplex> store;
    DetachReadSide(pair.self, pair.arg, pair.rows, pair.cols, store);
    for (int i = 0; i < pair.rows; ++i) {
        // The row pointers and steps are taken from the pairing only after DetachReadSide, which
        // can redirect the read side.
        const tagComplex* in = pair.self.Row(i);
        tagComplex* out = pair.arg.Row(i);
        if (pair.self.colStep == 1 && pair.arg.colStep == 1) {
            // Both parts of the target cell are replaced, so an imaginary part it held before is
            // lost.
            for (int j = 0; j < pair.cols; ++j) out[j] = tagComplex{value(in[j]), 0.0};
        } else {
            // With an output step of 2 the values go to out[0], out[2], out[4], and the cells in
            // between keep their contents.
            const ptrdiff_t si = pair.self.colStep, so = pair.arg.colStep;
            for (int j = 0; j < pair.cols; ++j) out[j * so] = tagComplex{value(in[j * si]), 0.0};
        }
    }
}

// The returning form: a matrix of the selection's size filled by the To form.
template <class ToForm>
CComplexMat Transform(const CComplexMat& self, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange,
                      ToForm to) {
    const CellSelection s = Select(self, rowRange, colRange);
    // The result has exactly the selection's size, so the To form can fill it using null
    // destination ranges.
    CComplexMat result(s.rows, s.cols);
    // Normalising the records again leaves them as they are.
    (self.*to)(result, nullptr, nullptr, rowRange, colRange);
    return result;
}

// Ten times the logarithm of the squared modulus equals twenty times that of the modulus, without
// a square root: (6, 8) has power 100 and gives 20. Powers below 1 give 0 instead of a negative
// value, and a NaN also gives 0 because it fails the comparison.
double EnergyOf(const tagComplex& c) {
    const double power = c.re * c.re + c.im * c.im;
    return power >= 1.0 ? 10.0 * std::log10(power) : 0.0;
}

// (3, 4) gives 25; no root is taken, unlike Mod.
double ModSquareOf(const tagComplex& c) { return c.re * c.re + c.im * c.im; }

// Parts at or below 1e-16 (and so (-1, 0)) give 0.
bool HasPhase(const tagComplex& c) { return std::fabs(c.re) > 1e-16 && std::fabs(c.im) > 1e-16; }

// Both parts have to pass HasPhase, so a cell on either axis gives 0, (0, 1) included. Otherwise
// the result is in radians with the quadrant kept: (1, 1) gives pi/4 and (-1, -1) gives -3pi/4.
double PhaseOf(const tagComplex& c) { return HasPhase(c) ? std::atan2(c.im, c.re) : 0.0; }

// Same rule as PhaseOf, in degrees: (1, 1) gives 45 and (-1, -1) gives -135.
double AngleOf(const tagComplex& c) { return HasPhase(c) ? std::atan2(c.im, c.re) * 180.0 / M_PI : 0.0; }

// Inverse of one part's matrix, in that part of an otherwise zero matrix.
CComplexMat InversePart(CComplexMat& self, bool real) {
    const int n = self.nRows;
    // An empty or non-square matrix gives a default-constructed result, the same answer as a
    // failed inversion below, so callers cannot tell the two apart.
    if (n <= 0 || self.nCols != n) return CComplexMat();
    std::vector<double> part(static_cast<size_t>(n) * n);
    // Exactly one of the two pointers is set, which picks the part to fetch; the other part plays
    // no role in the inverse.
    self.FetchDataArray(real ? part.data() : nullptr, real ? nullptr : part.data());
    // The inversion works in place: the same array is the input here and the source of the result
    // below. A return of 0 means there is no inverse to store.
    if (GaussJordanInverse(n, part.data(), 1e-16) == 0) return CComplexMat();
    // The zero fill matters because only one part is written afterwards.
    CComplexMat result(n, n, 1, 0.0, 0.0);
    result.FillDataArray(real ? part.data() : nullptr, real ? nullptr : part.data());
    return result;
}
} // namespace

void CComplexMat::ConjTo(CComplexMat& dst) const {
    // The destination is not resized; with another size it is left untouched.
    if (dst.nRows != nRows || dst.nCols != nCols) return;
    const tagComplex* in = buffer.GetArray();
    tagComplex* out = dst.buffer.GetArray();
    const int n = Size();
    // Converting a matrix into its own cells needs no copy, as each cell depends only on itself
    // and its new value is complete before it is stored.
    for (int i = 0; i < n; ++i) out[i] = tagComplex{in[i].re, -in[i].im};
}

CComplexMat CComplexMat::Conj() const {
    CComplexMat result(nRows, nCols);
    ConjTo(result);
    return result;
}

void CComplexMat::TransTo(CComplexMat& dst) const {
    // The destination must already have the swapped size: a 2 by 3 matrix needs one of 3 by 2,
    // otherwise nothing is written.
    if (dst.nRows != nCols || dst.nCols != nRows) return;
    // A square matrix transposed into its own cells reads a copy.
    std::vector<tagComplex> store;
    const tagComplex* in = buffer.GetArray();
    // Without the copy, the square matrix 1 2 / 3 4 would become 1 3 / 3 4: the 3 overwrites the 2
    // before that is read for its new place.
    if (SameCells(*this, dst)) {
        store.assign(in, in + Size());
        in = store.data();
    }
    tagComplex* out = dst.buffer.GetArray();
    // Rows and columns swap in the offsets: in a 2 by 3 matrix the cell (0, 2) is read at offset 2
    // and written as (2, 0) at offset 2 * 2 + 0 = 4.
    for (int i = 0; i < nCols; ++i)
        for (int j = 0; j < nRows; ++j)
            out[static_cast<ptrdiff_t>(i) * nRows + j] = in[static_cast<ptrdiff_t>(j) * nCols + i];
}

CComplexMat CComplexMat::Trans() const {
    // The sizes are swapped here because TransTo writes nothing into a matrix of any other shape.
    CComplexMat result(nCols, nRows);
    TransTo(result);
    return result;
}

void CComplexMat::EnergyTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                           tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) const {
    // EnergyOf gives 0 below power 1, so these values differ from those of DumpEnergy for cells
    // with a modulus under 1.
    TransformTo("CComplexMat::EnergyTo", *this, dst, dstRowRange, dstColRange, rowRange, colRange, EnergyOf);
}

CComplexMat CComplexMat::Energy(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    // The member pointer lets one Transform serve all the returning forms; each To method used
    // with it must keep the same parameter list.
    return Transform(*this, rowRange, colRange, &CComplexMat::EnergyTo);
}

void CComplexMat::ModTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange, tagMATRIX_OPERATOR_RANGE* dstColRange,
                        tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    // The modulus function is the one DumpMod prints with, so both show the same numbers.
    TransformTo("CComplexMat::ModTo", *this, dst, dstRowRange, dstColRange, rowRange, colRange, GetComplexModulus);
}

CComplexMat CComplexMat::Mod(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    return Transform(*this, rowRange, colRange, &CComplexMat::ModTo);
}

void CComplexMat::ModSquareTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                              tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                              tagMATRIX_OPERATOR_RANGE* colRange) const {
    TransformTo("CComplexMat::ModSquareTo", *this, dst, dstRowRange, dstColRange, rowRange, colRange, ModSquareOf);
}

CComplexMat CComplexMat::ModSquare(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    return Transform(*this, rowRange, colRange, &CComplexMat::ModSquareTo);
}

void CComplexMat::PhaseTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                          tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) const {
    TransformTo("CComplexMat::PhaseTo", *this, dst, dstRowRange, dstColRange, rowRange, colRange, PhaseOf);
}

CComplexMat CComplexMat::Phase(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    return Transform(*this, rowRange, colRange, &CComplexMat::PhaseTo);
}

void CComplexMat::AngleTo(CComplexMat& dst, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                          tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) const {
    TransformTo("CComplexMat::AngleTo", *this, dst, dstRowRange, dstColRange, rowRange, colRange, AngleOf);
}

CComplexMat CComplexMat::Angle(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    return Transform(*this, rowRange, colRange, &CComplexMat::AngleTo);
}

void CComplexMat::ApplyRowWindow(const double* window, int count, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
    const CellSelection sel = Select(*this, rowRange, colRange);
    if (window == nullptr) return;
    // The shorter of the two lengths counts: with 8 selected columns and 5 weights, the last 3
    // columns stay unscaled. A count of 0 or less changes nothing.
    const int n = std::min(sel.cols, count);
    const ptrdiff_t step = sel.colStep;
    for (int i = 0; i < sel.rows; ++i) {
        tagComplex* row = sel.Row(i);
        // Both branches do the same arithmetic; only the stride differs, so a change to one has to
        // be made in the other.
        if (step == 1) {
            for (int k = 0; k < n; ++k) {
                // Weights follow the position in the selection: for columns 4, 6, 8, window[0]
                // scales column 4 and window[1] column 6. Scaling is in place, so a second call
                // multiplies again.
                const double w = window[k];
                row[k].re *= w;
                row[k].im *= w;
            }
        } else {
            for (int k = 0; k < n; ++k) {
                const double w = window[k];
                row[k * step].re *= w;
                row[k * step].im *= w;
            }
        }
    }
}

void CComplexMat::ApplyColWindow(const double* window, int count, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
    const CellSelection sel = Select(*this, rowRange, colRange);
    if (window == nullptr) return;
    // Here one weight belongs to a whole row, so the limit comes from the number of rows; selected
    // rows past count keep their values.
    const int n = std::min(sel.rows, count);
    // The column step is still the right one, as the inner loop runs along a row; the row step is
    // dealt with by sel.Row(k).
    const ptrdiff_t step = sel.colStep;
    for (int k = 0; k < n; ++k) {
        const double w = window[k];
        tagComplex* row = sel.Row(k);
        for (int j = 0; j < sel.cols; ++j) {
            row[j * step].re *= w;
            row[j * step].im *= w;
        }
    }
}

void CComplexMat::RowShift(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    // The cells are rearranged in this matrix's own array, so a caller who needs the old order has
    // to copy first.
    RowShiftComplexArray(buffer.GetArray(), nRows, nCols, rowRange, colRange);
}

void CComplexMat::RowShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    RowShiftComplexArray_Invert(buffer.GetArray(), nRows, nCols, rowRange, colRange);
}

void CComplexMat::ColShift(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    ColShiftComplexArray(buffer.GetArray(), nRows, nCols, rowRange, colRange);
}

void CComplexMat::ColShift_Invert(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    ColShiftComplexArray_Invert(buffer.GetArray(), nRows, nCols, rowRange, colRange);
}

// This inverts the real parts as a real matrix, not the complex matrix: the single cell (2, 5)
// gives (0.5, 0).
CComplexMat CComplexMat::InvR() { return InversePart(*this, true); }

// The inverse stays in the imaginary part: the single cell (2, 5) gives (0, 0.2).
CComplexMat CComplexMat::InvI() { return InversePart(*this, false); }
