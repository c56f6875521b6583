// Sum, mean, maximum and minimum of CComplexMat selections, per column, per row or in all.
#include <cmath>
#include <vector>

#include "dataprocess/math/CComplexMat.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"
#include "dataprocess/math/MatrixRange_internal.h"

namespace {
bool KnownType(eMATRIX_STATISTICS_TYPE type) {
    return type == MATRIX_STATISTICS_SUM || type == MATRIX_STATISTICS_MEAN || type == MATRIX_STATISTICS_MAX ||
           type == MATRIX_STATISTICS_MIN;
}

// The default key read in place; a caller's key through its pointer.
struct RealPartKey {
    double operator()(const tagComplex& cell) const { return cell.re; }
};
struct CallerKey {
    MatrixKeyFunc fn;
    double operator()(const tagComplex& cell) const { return fn(cell); }
};

// One reduction over cells visited in order. Among equal keys the first cell stays; a NaN key
// never wins, not even as the first cell.
template <class Key>
class Reduction {
public:
    Reduction(eMATRIX_STATISTICS_TYPE type, Key key) : mType(type), mKey(key) {}

    void Visit(const tagComplex& cell, int row, int col) {
        if (mType == MATRIX_STATISTICS_SUM || mType == MATRIX_STATISTICS_MEAN) {
            mResult.re += cell.re;
            mResult.im += cell.im;
        } else if (mCount == 0 || Better(mKey(cell))) {
            mResult = cell;
            mBestKey = mKey(cell);
            mRow = row;
            mCol = col;
        }
        ++mCount;
    }

    // (0, 0) when nothing was visited.
    tagComplex Result() const {
        if (mType == MATRIX_STATISTICS_MEAN && mCount > 0) return tagComplex{mResult.re / mCount, mResult.im / mCount};
        return mResult;
    }

    // Whether a winner's index is to be reported.
    bool HasIndex() const { return mCount > 0 && (mType == MATRIX_STATISTICS_MAX || mType == MATRIX_STATISTICS_MIN); }
    int Row() const { return mRow; }
    int Col() const { return mCol; }

private:
    bool Better(double key) const {
        if (std::isnan(mBestKey)) return !std::isnan(key);
        return mType == MATRIX_STATISTICS_MAX ? key > mBestKey : key < mBestKey;
    }

    eMATRIX_STATISTICS_TYPE mType;
    Key mKey;
    tagComplex mResult{0.0, 0.0};
    double mBestKey = 0.0;
    int mRow = 0, mCol = 0;
    int mCount = 0;
};

CellSelection Select(const CComplexMat& m, tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) {
    return SelectCells(m.buffer.GetArray(), m.nRows, m.nCols, rowRange, colRange);
}

// Runs body with the key as a callable: the default one inlined, a caller's through its pointer.
// The bodies take the type by copy: a caller may pass an unknown value, which must only be
// compared, never read back from memory as the enumeration.
template <class Body>
void WithKey(MatrixKeyFunc key, Body&& body) {
    if (key == nullptr || key == GetComplexRealPart) {
        body(RealPartKey{});
    } else {
        body(CallerKey{key});
    }
}
} // namespace

CComplexMat CComplexMat::StatisticsCol(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    CComplexMat result(1, sel.cols, 1, 0.0, 0.0);
    if (!KnownType(type)) return result;
    tagComplex* out = result.buffer.GetArray();
    WithKey(key, [&, type](auto keyFn) {
        // One reduction per column, fed row by row: the cells are read in memory order, and each
        // column still sees its cells top to bottom.
        std::vector<Reduction<decltype(keyFn)>> columns(static_cast<size_t>(sel.cols), {type, keyFn});
        ForEachSelectedCell(sel, [&](int i, int k, const tagComplex& cell) {
            columns[static_cast<size_t>(k)].Visit(cell, sel.rowStart + i * sel.rowStep, sel.colStart + k * sel.colStep);
        });
        for (int k = 0; k < sel.cols; ++k) {
            const auto& reduction = columns[static_cast<size_t>(k)];
            out[k] = reduction.Result();
            if (index != nullptr && reduction.HasIndex()) index[k] = reduction.Row();
        }
    });
    return result;
}

CComplexMat CComplexMat::StatisticsRow(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                       tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    CComplexMat result(1, sel.rows, 1, 0.0, 0.0);
    if (!KnownType(type)) return result;
    tagComplex* out = result.buffer.GetArray();
    WithKey(key, [&, type](auto keyFn) {
        const ptrdiff_t step = sel.colStep;
        for (int i = 0; i < sel.rows; ++i) {
            Reduction<decltype(keyFn)> reduction(type, keyFn);
            const tagComplex* row = sel.Row(i);
            const int rowIndex = sel.rowStart + i * sel.rowStep;
            for (int j = 0; j < sel.cols; ++j) reduction.Visit(row[j * step], rowIndex, sel.colStart + j * sel.colStep);
            out[i] = reduction.Result();
            if (index != nullptr && reduction.HasIndex()) index[i] = reduction.Col();
        }
    });
    return result;
}

tagComplex CComplexMat::StatisticsAll(eMATRIX_STATISTICS_TYPE type, MatrixKeyFunc key, int* index,
                                      tagMATRIX_OPERATOR_RANGE* rowRange, tagMATRIX_OPERATOR_RANGE* colRange) const {
    const CellSelection sel = Select(*this, rowRange, colRange);
    if (!KnownType(type)) return tagComplex{0.0, 0.0};
    tagComplex result{0.0, 0.0};
    WithKey(key, [&, type](auto keyFn) {
        Reduction<decltype(keyFn)> reduction(type, keyFn);
        ForEachSelectedCell(sel, [&](int i, int j, const tagComplex& cell) {
            reduction.Visit(cell, sel.rowStart + i * sel.rowStep, sel.colStart + j * sel.colStep);
        });
        if (index != nullptr && reduction.HasIndex()) {
            index[0] = reduction.Row();
            index[1] = reduction.Col();
        }
        result = reduction.Result();
    });
    return result;
}
