/*
 * Swaps the two halves of a selection in place, along its rows or along its columns. One algorithm
 * serves both directions: HalfSwap works through an element type, which is a single cell when
 * shifting within a row and a whole row segment when shifting along columns. The public functions
 * choose the direction and whether to undo, and the shared helpers resolve the ranges before any
 * cell is touched.
 */
#include <utility>
#include <vector>

#include "dataprocess/math/MatrixRange_internal.h"
#include "dataprocess/math/SpectrumShift_internal.h"

namespace {
// The half swap over k elements e_0 ... e_(k-1), reached through an element type E that can
// swap, assign, save and restore. Even k swaps the halves; odd k rotates, forward moving the
// last k/2 elements to the front, inverse the first k/2 to the back.
template <class E>
void HalfSwap(E& e, int k, bool invert) {
    const int h = k / 2;
    if (k % 2 == 0) {
        // Exchanging equal halves is its own inverse, so invert plays no part for even k.
        for (int i = 0; i < h; ++i) e.Swap(i, h + i);
    } else if (!invert) {
        // For k = 5, h is 2: e0 is saved, e3 goes to 0 and e1 to 3, e4 goes to 1 and e2 to 4, then
        // e0 goes to 2, giving 3 4 0 1 2. Each slot is read before it is overwritten, so one saved
        // element is enough.
        e.Save(0);
        for (int m = h + 1; m <= 2 * h; ++m) {
            e.Assign(m - h - 1, m);
            e.Assign(m, m - h);
        }
        e.Restore(h);
    } else {
        // Takes the forward moves back in reverse order, so 3 4 0 1 2 becomes 0 1 2 3 4 again.
        e.Save(h);
        for (int m = 2 * h; m >= h + 1; --m) {
            e.Assign(m - h, m);
            e.Assign(m, m - h - 1);
        }
        e.Restore(0);
    }
}

// The selected cells of one row.
struct RowCells {
    tagComplex* first;
    ptrdiff_t step;
    tagComplex saved{};
    tagComplex& At(int m) { return first[m * step]; }
    void Swap(int a, int b) { std::swap(At(a), At(b)); }
    void Assign(int to, int from) { At(to) = At(from); }
    void Save(int m) { saved = At(m); }
    void Restore(int m) { At(m) = saved; }
};

// The selected rows, each the segment of its selected columns.
struct RowSegments {
    // Held by reference, so the selection must outlive this object.
    const CellSelection& sel;
    std::vector<tagComplex> saved;
    explicit RowSegments(const CellSelection& s) : sel(s) {}
    void Swap(int a, int b) {
        for (int j = 0; j < sel.cols; ++j) std::swap(sel.At(a, j), sel.At(b, j));
    }
    void Assign(int to, int from) {
        for (int j = 0; j < sel.cols; ++j) sel.At(to, j) = sel.At(from, j);
    }
    void Save(int m) {
        saved.resize(static_cast<size_t>(sel.cols));
        for (int j = 0; j < sel.cols; ++j) saved[j] = sel.At(m, j);
    }
    void Restore(int m) {
        for (int j = 0; j < sel.cols; ++j) sel.At(m, j) = saved[j];
    }
};

void ShiftRows(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
               tagMATRIX_OPERATOR_RANGE* colRange, bool invert) {
    const CellSelection sel = SelectCells(cells, rows, cols, rowRange, colRange);
    // Tested after SelectCells, so the caller's ranges are normalised even when there is nothing
    // to move.
    if (cells == nullptr || sel.Empty()) return;
    for (int i = 0; i < sel.rows; ++i) {
        RowCells row{sel.Row(i), sel.colStep};
        HalfSwap(row, sel.cols, invert);
    }
}

void ShiftCols(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
               tagMATRIX_OPERATOR_RANGE* colRange, bool invert) {
    const CellSelection sel = SelectCells(cells, rows, cols, rowRange, colRange);
    if (cells == nullptr || sel.Empty()) return;
    RowSegments segments(sel);
    // One pass moves whole row segments, where ShiftRows needs a pass for each selected row.
    HalfSwap(segments, sel.rows, invert);
}
}  // namespace

void RowShiftComplexArray(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) {
    ShiftRows(cells, rows, cols, rowRange, colRange, false);
}

void RowShiftComplexArray_Invert(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
    ShiftRows(cells, rows, cols, rowRange, colRange, true);
}

void ColShiftComplexArray(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) {
    ShiftCols(cells, rows, cols, rowRange, colRange, false);
}

// Undoes ColShiftComplexArray over the same selection; the two differ when the number of selected
// rows is odd and above 1.
void ColShiftComplexArray_Invert(tagComplex* cells, int rows, int cols, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) {
    ShiftCols(cells, rows, cols, rowRange, colRange, true);
}
