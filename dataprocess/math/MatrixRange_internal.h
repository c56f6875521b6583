#pragma once
// Range normalisation and cell selections: what every ranged matrix operation stands on.
#include <cstddef>
#include <vector>

#include "dataprocess/math/MatrixTypes.h"

// Normalises a range against a dimension of n indices. An empty dimension becomes
// {0, -1, step}, which selects nothing.
void NormalizeMatrixRange(tagMATRIX_OPERATOR_RANGE& range, int n);

// Normalises a caller's range in place (null: the whole dimension) and returns the result.
tagMATRIX_OPERATOR_RANGE ResolveMatrixRange(tagMATRIX_OPERATOR_RANGE* range, int n);

// Number of indices a normalised range selects; never below 0.
int MatrixRangeCount(const tagMATRIX_OPERATOR_RANGE& range);

// The selected cells of a row-major cell array.
struct CellSelection {
    tagComplex* cells = nullptr;
    ptrdiff_t pitch = 0; // cells per matrix row
    int rowStart = 0, rowStep = 1, rows = 0;
    int colStart = 0, colStep = 1, cols = 0;

    // Cell j of selected row i.
    tagComplex* Row(int i) const { return cells + static_cast<ptrdiff_t>(rowStart + i * rowStep) * pitch + colStart; }
    tagComplex& At(int i, int j) const { return Row(i)[static_cast<ptrdiff_t>(j) * colStep]; }
    bool Empty() const { return rows == 0 || cols == 0; }
};

// Normalises both ranges against the array's size and describes the selection.
CellSelection SelectCells(tagComplex* cells, int nRows, int nCols, tagMATRIX_OPERATOR_RANGE* rowRange,
                          tagMATRIX_OPERATOR_RANGE* colRange);

// Calls fn(i, j, cell) over the selection, row by row.
template <class Fn>
void ForEachSelectedCell(const CellSelection& sel, Fn&& fn) {
    for (int i = 0; i < sel.rows; ++i) {
        tagComplex* row = sel.Row(i);
        if (sel.colStep == 1) {
            for (int j = 0; j < sel.cols; ++j) fn(i, j, row[j]);
        } else {
            for (int j = 0; j < sel.cols; ++j) fn(i, j, row[static_cast<ptrdiff_t>(j) * sel.colStep]);
        }
    }
}

enum class PairRole { kSource, kDestination };

// Pairing of this matrix's selection with an argument matrix's selection: traces the
// "range not match" line when the counts differ and gives the common leading part.
struct CellPairing {
    CellSelection self;
    CellSelection arg;
    int rows = 0;
    int cols = 0;
};
CellPairing PairSelections(const char* name, PairRole role, const CellSelection& self, const CellSelection& arg);

// When the side that is read lies in the same cell array as the side that is written, copies
// the read side's common part into store and points it there, so every write sees the cells
// as they were before the operation.
void DetachReadSide(CellSelection& read, const CellSelection& written, int rows, int cols,
                    std::vector<tagComplex>& store);

// Calls fn(i, j, selfCell, argCell) over the common part of a pairing, row by row.
template <class Fn>
void ForEachPairedCell(const CellPairing& pair, Fn&& fn) {
    for (int i = 0; i < pair.rows; ++i) {
        tagComplex* a = pair.self.Row(i);
        tagComplex* b = pair.arg.Row(i);
        const ptrdiff_t sa = pair.self.colStep, sb = pair.arg.colStep;
        for (int j = 0; j < pair.cols; ++j) fn(i, j, a[j * sa], b[j * sb]);
    }
}
