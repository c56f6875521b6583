/*
 * Turns optional row and column ranges into strided views of a cell array and prepares two such
 * views for a joint operation. A range is normalised first, then counted, and the result fills a
 * CellSelection; pairing cuts two selections to their common size. If both lie in one array, the
 * read side can then be moved to a private copy.
 */
#include <algorithm>
#include <cstdint>

#include "common/base/DbgOutput.h"
#include "dataprocess/math/MatrixRange_internal.h"

void NormalizeMatrixRange(tagMATRIX_OPERATOR_RANGE& r, int n) {
    if (n <= 0) {
        r.start = 0;
        r.end = -1;
        r.step = std::max(r.step, 1);
        return;
    }
    if (r.start < 0) r.start = 0;
    // A negative end must be replaced before the clamp below, which would turn it into 0.
    if (r.end < 0) r.end = n - 1;
    if (r.step < 1) r.step = 1;
    if (r.start > n - 1) r.start = n - 1;
    r.end = std::clamp(r.end, 0, n - 1);
    // Cuts the span to a whole number of steps: 0..9 with step 3 holds 10 indices and 10 % 3 is 1,
    // so end becomes 8 and 0, 3 and 6 are selected.
    r.end -= (r.end - r.start + 1) % r.step;
}

tagMATRIX_OPERATOR_RANGE ResolveMatrixRange(tagMATRIX_OPERATOR_RANGE* range, int n) {
    if (range == nullptr) {
        tagMATRIX_OPERATOR_RANGE whole{0, n - 1, 1};
        NormalizeMatrixRange(whole, n);
        return whole;
    }
    NormalizeMatrixRange(*range, n);
    return *range;
}

int MatrixRangeCount(const tagMATRIX_OPERATOR_RANGE& r) {
    // 64 bits: end + step can pass INT_MAX for a huge step.
    const int64_t count = (static_cast<int64_t>(r.end) + r.step - r.start) / r.step;
    // A start past end selects nothing: 5..2 with step 1 gives -2 here, hence 0.
    return count > 0 ? static_cast<int>(count) : 0;
}

CellSelection SelectCells(tagComplex* cells, int nRows, int nCols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange) {
    const tagMATRIX_OPERATOR_RANGE rows = ResolveMatrixRange(rowRange, nRows);
    const tagMATRIX_OPERATOR_RANGE cols = ResolveMatrixRange(colRange, nCols);
    CellSelection sel;
    sel.cells = cells;
    sel.pitch = nCols;
    sel.rowStart = rows.start;
    sel.rowStep = rows.step;
    sel.rows = MatrixRangeCount(rows);
    sel.colStart = cols.start;
    sel.colStep = cols.step;
    sel.cols = MatrixRangeCount(cols);
    return sel;
}

CellPairing PairSelections(const char* name, PairRole role, const CellSelection& self, const CellSelection& arg) {
    if (self.rows != arg.rows || self.cols != arg.cols) {
        const char* format = role == PairRole::kSource
                                 ? "%s range not match, nRows=%d, nSrcRows=%d, nCols=%d, nSrcCols=%d\r\n"
                                 : "%s range not match, nRows=%d, nDstRows=%d, nCols=%d, nDstCols=%d\r\n";
        DbgOutputA(DBG_LEVEL_INFO, format, name, self.rows, arg.rows, self.cols, arg.cols);
    }
    CellPairing pair;
    pair.self = self;
    pair.arg = arg;
    // Selections of 4 x 3 and 2 x 5 pair as 2 x 3; a mismatch is traced but does not reject the
    // pairing.
    pair.rows = std::min(self.rows, arg.rows);
    pair.cols = std::min(self.cols, arg.cols);
    if (pair.rows == 0 || pair.cols == 0) pair.rows = pair.cols = 0;
    return pair;
}

void DetachReadSide(CellSelection& read, const CellSelection& written, int rows, int cols,
                    std::vector<tagComplex>& store) {
    // The array starts are compared, so two selections of one array are copied even when they have
    // no cell in common.
    if (read.cells == nullptr || read.cells != written.cells || rows == 0 || cols == 0) return;
    store.resize(static_cast<size_t>(rows) * cols);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) store[static_cast<size_t>(i) * cols + j] = read.At(i, j);
    CellSelection copy;
    copy.cells = store.data();
    copy.pitch = cols;
    copy.rows = rows;
    copy.cols = cols;
    // read now points into store, which must stay alive and keep its size while read is in use.
    read = copy;
}
