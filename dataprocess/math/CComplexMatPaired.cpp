// Operations of CComplexMat that pair a selection of another matrix with one of this matrix,
// and the copies, comparison and product built on them.
#include <cmath>
#include <cstring>
#include <vector>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
CellSelection Select(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}

// Pairs a source selection with this matrix's selection; the source is read as it was before
// any write, even when both share one cell array.
template <class Fn>
void CombineFromSource(const char* name, CComplexMat& self, const CComplexMat& src,
                       tagMATRIX_OPERATOR_RANGE* srcRowRange, tagMATRIX_OPERATOR_RANGE* srcColRange,
                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange, Fn&& fn) {
    const CellSelection a = Select(src, srcRowRange, srcColRange);
    const CellSelection t = Select(self, rowRange, colRange);
    // This matrix's selection goes in as the pairing's self and the source as its arg; the roles
    // decide which side is detached and which is written below.
    CellPairing pair = PairSelections(name, PairRole::kSource, t, a);
    // The store is declared outside the call because the pairing may read from it until the walk
    // below has ended.
    std::vector<tagComplex> store;
    DetachReadSide(pair.arg, pair.self, pair.rows, pair.cols, store);
    // Reading the old values matters when the selections overlap: adding columns 0 to 2 onto
    // columns 1 to 3 of the row 1 1 1 1 must give 1 2 2 2, where a direct walk from the left would
    // give 1 2 3 4.
    ForEachPairedCell(pair, [&](int, int, tagComplex& cell, const tagComplex& other) { fn(cell, other); });
}

// Every value other than MATRIX_VALUE_REAL picks im, so callers check the type with IsSinglePart
// first.
double& Part(tagComplex& c, eMATRIX_VALUE_TYPE part) { return part == MATRIX_VALUE_REAL ? c.re : c.im; }
double Part(const tagComplex& c, eMATRIX_VALUE_TYPE part) { return part == MATRIX_VALUE_REAL ? c.re : c.im; }

// MATRIX_VALUE_BOTH is refused as well, since Part can refer to one double only.
bool IsSinglePart(eMATRIX_VALUE_TYPE part) { return part == MATRIX_VALUE_REAL || part == MATRIX_VALUE_IMAG; }
} // namespace

void CComplexMat::AddComplex(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                             tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                             tagMATRIX_OPERATOR_RANGE* colRange) {
    CombineFromSource("CComplexMat::AddComplex", *this, src, srcRowRange, srcColRange, rowRange, colRange,
                      [](tagComplex& t, const tagComplex& a) {
                          t.re += a.re;
                          t.im += a.im;
                      });
}

void CComplexMat::SubComplex(const CComplexMat& src, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                             tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                             tagMATRIX_OPERATOR_RANGE* colRange) {
    CombineFromSource("CComplexMat::SubComplex", *this, src, srcRowRange, srcColRange, rowRange, colRange,
                      [](tagComplex& t, const tagComplex& a) {
                          t.re -= a.re;
                          t.im -= a.im;
                      });
}

void CComplexMat::AddComplexComponent(const CComplexMat& src, eMATRIX_VALUE_TYPE srcPart,
                                      eMATRIX_VALUE_TYPE dstPart, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                                      tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                                      tagMATRIX_OPERATOR_RANGE* colRange) {
    // The check is made once and captured by value. With a wrong type the selections are still
    // made and paired, but no cell changes.
    const bool valid = IsSinglePart(srcPart) && IsSinglePart(dstPart);
    CombineFromSource("CComplexMat::AddComplexComponent", *this, src, srcRowRange, srcColRange, rowRange, colRange,
                      [=](tagComplex& t, const tagComplex& a) {
                          // The two parts may differ: with srcPart imaginary and dstPart real, (1,
                          // 2) and a source cell (3, 4) give (5, 2). The other part of the target
                          // stays as it is.
                          if (valid) Part(t, dstPart) += Part(a, srcPart);
                      });
}

void CComplexMat::SubComplexComponent(const CComplexMat& src, eMATRIX_VALUE_TYPE srcPart,
                                      eMATRIX_VALUE_TYPE dstPart, tagMATRIX_OPERATOR_RANGE* srcRowRange,
                                      tagMATRIX_OPERATOR_RANGE* srcColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                                      tagMATRIX_OPERATOR_RANGE* colRange) {
    const bool valid = IsSinglePart(srcPart) && IsSinglePart(dstPart);
    CombineFromSource("CComplexMat::SubComplexComponent", *this, src, srcRowRange, srcColRange, rowRange, colRange,
                      [=](tagComplex& t, const tagComplex& a) {
                          // With srcPart real and dstPart imaginary, (1, 2) and a source cell (3,
                          // 4) give (1, -1).
                          if (valid) Part(t, dstPart) -= Part(a, srcPart);
                      });
}

void CComplexMat::CopyTo(CComplexMat& dst, MatrixCellFunc fn, uint64_t user, tagMATRIX_OPERATOR_RANGE* dstRowRange,
                         tagMATRIX_OPERATOR_RANGE* dstColRange, tagMATRIX_OPERATOR_RANGE* rowRange,
                         tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection d = Select(dst, dstRowRange, dstColRange);
    const CellSelection s = Select(*this, rowRange, colRange);
    // The roles are reversed against CombineFromSource: here this matrix is read and the argument
    // is written.
    CellPairing pair = PairSelections("CComplexMat::CopyTo", PairRole::kDestination, s, d);
    std::vector<tagComplex> store;
    // The read side is self this time. This has to come before the copy, because memcpy needs
    // areas that do not overlap and the cell loops need the values from before any write.
    DetachReadSide(pair.self, pair.arg, pair.rows, pair.cols, store);
    // A callback replaces the plain assignment: what ends up in the target cell is up to fn, and
    // user is handed through untouched.
    if (fn != nullptr) {
        ForEachPairedCell(pair, [&](int i, int j, const tagComplex& t, tagComplex& a) { fn(i, j, t, a, user); });
    } else if (pair.self.colStep == 1 && pair.arg.colStep == 1) {
        // Only the column steps matter for copying whole rows, because Row(i) finds each row's
        // start whatever the row step is. With a column step of 2, memcpy would also take the
        // cells in between.
        const size_t bytes = sizeof(tagComplex) * pair.cols;
        for (int i = 0; i < pair.rows; ++i) memcpy(static_cast<void*>(pair.arg.Row(i)), pair.self.Row(i), bytes);
    } else {
        ForEachPairedCell(pair, [](int, int, const tagComplex& t, tagComplex& a) { a = t; });
    }
}

int CComplexMat::Compare(CComplexMat& rhs, MatrixCompareFunc fn, uint64_t user, double tolerance,
                         tagMATRIX_OPERATOR_RANGE* rhsRowRange, tagMATRIX_OPERATOR_RANGE* rhsColRange,
                         tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    const CellSelection r = Select(rhs, rhsRowRange, rhsColRange);
    const CellSelection t = Select(*this, rowRange, colRange);
    const CellPairing pair = PairSelections("CComplexMat::Compare", PairRole::kDestination, t, r);
    // The walk ends at the first difference, so fn may not see all pairs. A pairing without cells
    // has no difference and gives 1.
    for (int i = 0; i < pair.rows; ++i) {
        for (int j = 0; j < pair.cols; ++j) {
            const tagComplex& a = pair.self.At(i, j);
            tagComplex& b = pair.arg.At(i, j);
            // With a callback the tolerance is only passed on, and a return of 0 means
            // "different". Without one each part is tested by itself and the limit is included:
            // for 0.5, (1, 2) matches (1.5, 2) but not (1, 3). Equal infinities count as
            // different, as their difference is NaN.
            if (fn != nullptr) {
                // The indices passed are positions in the pairing, counted from 0, not row and
                // column numbers of either matrix.
                if (fn(i, j, a, b, tolerance, user) == 0) return 0;
            } else if (!(std::fabs(b.re - a.re) <= tolerance) || !(std::fabs(b.im - a.im) <= tolerance)) {
                // Written as "not within" so that a NaN on either side is a difference.
                return 0;
            }
        }
    }
    return 1;
}

CComplexMat CComplexMat::Copy(MatrixCellFunc fn, uint64_t user, tagMATRIX_OPERATOR_RANGE* rowRange,
                              tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection s = Select(*this, rowRange, colRange);
    // The result takes the selection's size, not the matrix's, so that its cells pair one to one
    // with the selected ones.
    CComplexMat result(s.rows, s.cols);
    // Normalising the records again leaves them as they are.
    CopyTo(result, fn, user, nullptr, nullptr, rowRange, colRange);
    return result;
}

CComplexMat CComplexMat::CrossMul(const CComplexMat& other) const {
    CComplexMat result;
    // Sizes that do not fit are reported only through the default-constructed result, so callers
    // have to look at its size.
    if (other.nRows != nCols) return result;
    result.Init(nRows, other.nCols);
    // Nothing is written through the result's array unless Init really produced the size asked
    // for.
    if (result.nRows != nRows || result.nCols != other.nCols) return result;
    const tagComplex* a = buffer.GetArray();
    const tagComplex* b = other.buffer.GetArray();
    tagComplex* out = result.buffer.GetArray();
    // Real and imaginary parts multiply as two independent real matrices.
    for (int i = 0; i < nRows; ++i) {
        for (int j = 0; j < other.nCols; ++j) {
            // The sums start again for each output cell, so with nCols of 0 every cell becomes (0,
            // 0).
            double re = 0.0, im = 0.0;
            for (int k = 0; k < nCols; ++k) {
                // The cast comes before the multiplication, which keeps large offsets out of int:
                // row 50000 of 50000 columns starts at 2500000000, beyond a 32-bit int.
                const tagComplex& x = a[static_cast<ptrdiff_t>(i) * nCols + k];
                const tagComplex& y = b[static_cast<ptrdiff_t>(k) * other.nCols + j];
                // This is not the complex product: (1, 2) and (3, 4) add (3, 8) here, where
                // complex multiplication would give (-5, 10).
                re += x.re * y.re;
                im += x.im * y.im;
            }
            out[static_cast<ptrdiff_t>(i) * other.nCols + j] = tagComplex{re, im};
        }
    }
    return result;
}
