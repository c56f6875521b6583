/*
 * Implements the storage side of the complex matrix: allocation, sharing, element access, bulk
 * import and export, scrolling and the diagonal fills. New cells come from one allocation helper
 * that checks the size, and a failed request leaves the matrix 0 x 0 instead of throwing. Ranged
 * methods first turn the caller's range records into a selection and then visit its cells by
 * ordinal. Since copies share cells, a write through one matrix shows in the others until one of
 * them gets a new buffer.
 */
#include "dataprocess/math/CComplexMat.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "common/base/DbgOutput.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
// New unset cells for rows x cols; false (with a level-4 line) for a size that cannot be held.
bool AllocateCells(const char* name, int rows, int cols, CSmartArray<tagComplex>& cells) {
    // Widened before multiplying: 70000 x 70000 is 4.9e9, which would overflow an int.
    const int64_t count = static_cast<int64_t>(rows) * cols;
    // The INT_MAX limit is what lets Size() multiply the two dimensions as plain ints.
    if (rows < 0 || cols < 0 || count > INT_MAX) {
        DbgOutputA(DBG_LEVEL_ERROR, "%s invalid size, nRows=%d, nCols=%d\r\n", name, rows, cols);
        return false;
    }
    tagComplex* array = nullptr;
    if (count > 0) {
        // The nothrow form turns exhaustion into a false return, which the callers answer with
        // Free().
        array = new (std::nothrow) tagComplex[static_cast<size_t>(count)];
        if (array == nullptr) {
            DbgOutputA(DBG_LEVEL_ERROR, "%s out of memory, nRows=%d, nCols=%d\r\n", name, rows, cols);
            return false;
        }
    }
    // The caller's array is replaced on success alone. For zero cells it wraps a null pointer, so
    // a 5 x 0 matrix is valid and has no storage.
    cells = CSmartArray<tagComplex>(array);
    return true;
}

CellSelection SelectAll(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange,
                        tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}
} // namespace

CComplexMat::CComplexMat() : nRows(0), nCols(0) {}

CComplexMat::CComplexMat(const CComplexMat& other) : nRows(other.nRows), nCols(other.nCols), buffer(other.buffer) {}

// The shape starts at 0 x 0 so that Init has a defined size to compare with.
CComplexMat::CComplexMat(int rows, int cols, int fill, double re, double im) : nRows(0), nCols(0) {
    Init(rows, cols, fill, re, im);
}

CComplexMat::~CComplexMat() = default;

CComplexMat& CComplexMat::operator=(const CComplexMat& other) {
    if (this != &other) {
        nRows = other.nRows;
        nCols = other.nCols;
        buffer = other.buffer;
    }
    return *this;
}

// Reallocates just when the shape changes. With the same shape the existing cells stay, along with
// their contents if fill is 0, and a nonzero fill then also overwrites what sharing copies see.
void CComplexMat::Init(int rows, int cols, int fill, double re, double im) {
    if (rows != nRows || cols != nCols) {
        CSmartArray<tagComplex> cells;
        if (!AllocateCells("CComplexMat::Init", rows, cols, cells)) {
            Free();
            return;
        }
        // Shape and buffer change together, after the allocation has succeeded; copies made
        // earlier keep the old cells and their own shape.
        nRows = rows;
        nCols = cols;
        buffer = cells;
    }
    if (fill != 0) {
        tagComplex* cells = buffer.GetArray();
        const int n = Size();
        for (int i = 0; i < n; ++i) cells[i] = tagComplex{re, im};
    }
}

// Lets go of this matrix's hold on the cells; copies that share them are unaffected.
void CComplexMat::Free() {
    nRows = 0;
    nCols = 0;
    buffer = CSmartArray<tagComplex>();
}

int CComplexMat::Size() const { return nRows * nCols; }

void CComplexMat::CheckOperatorRange(tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    if (rowRange != nullptr) NormalizeMatrixRange(*rowRange, nRows);
    if (colRange != nullptr) NormalizeMatrixRange(*colRange, nCols);
}

tagComplex CComplexMat::GetOneValue(int row, int col) const {
    // Reading outside the matrix yields (0, 0), so a caller cannot tell that from a stored zero.
    if (row < 0 || row >= nRows || col < 0 || col >= nCols) return tagComplex{0.0, 0.0};
    return buffer.GetArray()[static_cast<ptrdiff_t>(row) * nCols + col];
}

void CComplexMat::SetOneValue(int row, int col, tagComplex value) {
    if (row < 0 || row >= nRows || col < 0 || col >= nCols) return;
    buffer.GetArray()[static_cast<ptrdiff_t>(row) * nCols + col] = value;
}

void CComplexMat::SetOneValue(int row, int col, double re, double im) { SetOneValue(row, col, tagComplex{re, im}); }

void CComplexMat::ZeroValue() {
    // The size check keeps a null buffer away from memset. All-zero bytes are 0.0 in IEEE doubles.
    if (Size() > 0) memset(static_cast<void*>(buffer.GetArray()), 0, sizeof(tagComplex) * Size());
}

void CComplexMat::SetValue(double re, double im, tagMATRIX_OPERATOR_RANGE* rowRange,
                           tagMATRIX_OPERATOR_RANGE* colRange) {
    ForEachSelectedCell(SelectAll(*this, rowRange, colRange), [=](int, int, tagComplex& c) { c = tagComplex{re, im}; });
}

void CComplexMat::FetchDataArray(double* reals, double* imags, tagMATRIX_OPERATOR_RANGE* rowRange,
                                 tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = SelectAll(*this, rowRange, colRange);
    ForEachSelectedCell(sel, [&](int i, int j, tagComplex& c) {
        // The arrays are packed by the selection's width, not the matrix's: with 3 selected
        // columns, the cell at ordinals (1, 2) goes to index 5 whatever nCols is.
        const size_t k = static_cast<size_t>(i) * sel.cols + j;
        if (reals != nullptr) reals[k] = c.re;
        if (imags != nullptr) imags[k] = c.im;
    });
}

void CComplexMat::FillDataArray(const double* reals, const double* imags, tagMATRIX_OPERATOR_RANGE* rowRange,
                                tagMATRIX_OPERATOR_RANGE* colRange) {
    const CellSelection sel = SelectAll(*this, rowRange, colRange);
    ForEachSelectedCell(sel, [&](int i, int j, tagComplex& c) {
        // Same packing as FetchDataArray, so data fetched from a selection can be put back with
        // the same ranges.
        const size_t k = static_cast<size_t>(i) * sel.cols + j;
        if (reals != nullptr) c.re = reals[k];
        if (imags != nullptr) c.im = imags[k];
    });
}

// Scrolls this matrix up by the number of selected source rows and writes those rows at the
// bottom, starting at colOffset. The scroll moves whole rows, while the write covers just the
// columns the source reaches; the other cells of the bottom rows keep their previous values.
void CComplexMat::UpdateData(const CComplexMat& source, tagMATRIX_OPERATOR_RANGE* rowRange,
                             tagMATRIX_OPERATOR_RANGE* colRange, int colOffset) {
    // An offset outside the row would write into the next row or past the array.
    if (colOffset < 0 || colOffset > nCols) return;
    CellSelection src = SelectAll(source, rowRange, colRange);
    int g = src.rows;
    // More source rows than fit: keep the last nRows of them.
    if (g > nRows) {
        const int end = src.rowStart + (src.rows - 1) * src.rowStep;
        // With source rows 0, 2, 4, 6, 8, 10 and nRows = 4, end is 10 and the new start is 10 + 2
        // - 8 = 4, leaving 4, 6, 8, 10. The 64-bit steps avoid overflow in the product.
        src.rowStart = static_cast<int>(static_cast<int64_t>(end) + src.rowStep - static_cast<int64_t>(src.rowStep) * nRows);
        // The caller's record reports the first source row really used.
        if (rowRange != nullptr) rowRange->start = src.rowStart;
        g = nRows;
    }
    if (g == 0 || nCols == 0) return;  // nothing to move or write
    // An offset equal to nCols gives width 0: the rows still scroll but nothing is written.
    const int width = std::min(nCols - colOffset, src.cols);
    src.rows = g;

    // The source may share these cells: read it before the scroll moves them.
    CellSelection dst;
    dst.cells = buffer.GetArray();
    std::vector<tagComplex> store;
    DetachReadSide(src, dst, g, width, store);

    tagComplex* cells = buffer.GetArray();
    // Source and destination overlap when fewer than half the rows are new, hence memmove. If g
    // equals nRows no old row survives and the move is skipped.
    if (g < nRows)
        memmove(static_cast<void*>(cells), cells + static_cast<ptrdiff_t>(g) * nCols,
                sizeof(tagComplex) * static_cast<size_t>(nRows - g) * nCols);
    for (int i = 0; i < g; ++i) {
        tagComplex* row = cells + static_cast<ptrdiff_t>(nRows - g + i) * nCols + colOffset;
        for (int j = 0; j < width; ++j) row[j] = src.At(i, j);
    }
}

// Sets both parts on the diagonal, so a diagonal cell is (1, 1), not (1, 0). The matrix need not
// be square.
void CComplexMat::Eye() {
    tagComplex* cells = buffer.GetArray();
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c)
            cells[static_cast<ptrdiff_t>(r) * nCols + c] = r == c ? tagComplex{1.0, 1.0} : tagComplex{0.0, 0.0};
}

// Imaginary parts are left as they were; EyeI is the counterpart that leaves the real parts.
void CComplexMat::EyeR() {
    tagComplex* cells = buffer.GetArray();
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c) cells[static_cast<ptrdiff_t>(r) * nCols + c].re = r == c ? 1.0 : 0.0;
}

void CComplexMat::EyeI() {
    tagComplex* cells = buffer.GetArray();
    for (int r = 0; r < nRows; ++r)
        for (int c = 0; c < nCols; ++c) cells[static_cast<ptrdiff_t>(r) * nCols + c].im = r == c ? 1.0 : 0.0;
}

// Builds an n x n matrix, n being the source's column count, with the source's first row on the
// diagonal. Further source rows are ignored, and a source without rows gives zeros.
void CComplexMat::Diag(const CComplexMat& source) {
    const int n = source.nCols;
    CSmartArray<tagComplex> cells;
    if (!AllocateCells("CComplexMat::Diag", n, n, cells)) {
        Free();
        return;
    }
    // The source may be this matrix: its old cells stay alive until the buffer is replaced.
    const tagComplex* firstRow = source.nRows > 0 ? source.buffer.GetArray() : nullptr;
    tagComplex* out = cells.GetArray();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            out[static_cast<ptrdiff_t>(r) * n + c] =
                (r == c && firstRow != nullptr) ? firstRow[c] : tagComplex{0.0, 0.0};
    nRows = n;
    nCols = n;
    buffer = cells;
}
