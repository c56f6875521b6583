#pragma once
// The last `rows` rows of `cols` values, oldest first, readable as one flat row-major block.
// Each row is stored twice, `rows` rows apart, so adding a row writes one row instead of
// moving the whole window up.
#include <algorithm>
#include <cstddef>
#include <vector>

class RollingRows {
public:
    // All rows zero.
    void Reset(int rows, int cols) {
        mRows = std::max(rows, 0);
        mCols = std::max(cols, 0);
        mOldest = 0;
        mCells.assign(2 * static_cast<size_t>(mRows) * static_cast<size_t>(mCols), 0.0);
    }
    void Free() {
        mCells.clear();
        mCells.shrink_to_fit();
        mRows = mCols = mOldest = 0;
    }
    // Drops the oldest row and appends cols values.
    void Push(const double* row) {
        if (mRows == 0) return;
        std::copy(row, row + mCols, Row(mOldest));
        std::copy(row, row + mCols, Row(mOldest + mRows));
        mOldest = (mOldest + 1) % mRows;
    }
    // rows x cols values, oldest row first.
    const double* Window() const { return mCells.data() + static_cast<size_t>(mOldest) * mCols; }
    const double* Newest() const { return Window() + static_cast<size_t>(mRows - 1) * mCols; }

private:
    double* Row(int slot) { return mCells.data() + static_cast<size_t>(slot) * mCols; }

    std::vector<double> mCells;
    int mRows = 0;
    int mCols = 0;
    int mOldest = 0;
};
