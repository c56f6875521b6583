#include "dataprocess/algorithms/ClusterCells.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "dataprocess/algorithms/MptPackedCell.h"

namespace {
constexpr double kDetectedMinimum = 1e-16;
constexpr int64_t kMinimumClusterCells = 4;

struct ClusterSums {
    int64_t count = 0, rows = 0, cols = 0;
};

// The cells still to visit, one bit each, set and taken without branches on the cells' values:
// a detection mask is as good as random to the branch predictor.
class PendingCells {
public:
    PendingCells(const tagComplex* cells, int n) : mBits((static_cast<size_t>(n) + 63) / 64, 0) {
        for (int k = 0; k < n; ++k)
            mBits[k >> 6] |= static_cast<uint64_t>(std::fabs(cells[k].re) >= kDetectedMinimum) << (k & 63);
    }
    size_t Words() const { return mBits.size(); }
    uint64_t Word(size_t i) const { return mBits[i]; }
    // 1 when cell k was pending; it is not afterwards.
    uint64_t Take(int k) {
        uint64_t& word = mBits[k >> 6];
        const uint64_t bit = (word >> (k & 63)) & 1;
        word &= ~(bit << (k & 63));
        return bit;
    }

private:
    std::vector<uint64_t> mBits;
};

// Takes and sums every pending cell 4-connected to start (already taken). The work list lives on
// the heap and grows as needed; each neighbour is written to it and kept only when it was pending.
ClusterSums FillCluster(PendingCells& pending, int rows, int cols, int start, std::vector<int>& work) {
    ClusterSums sums;
    size_t top = 0;
    work[top++] = start;
    while (top > 0) {
        if (work.size() < top + 4) work.resize(work.size() * 2);
        const int cell = work[--top];
        const int r = cell / cols, c = cell - r * cols;
        ++sums.count;
        sums.rows += r;
        sums.cols += c;
        if (r > 0) {
            work[top] = cell - cols;
            top += pending.Take(cell - cols);
        }
        if (r < rows - 1) {
            work[top] = cell + cols;
            top += pending.Take(cell + cols);
        }
        if (c > 0) {
            work[top] = cell - 1;
            top += pending.Take(cell - 1);
        }
        if (c < cols - 1) {
            work[top] = cell + 1;
            top += pending.Take(cell + 1);
        }
    }
    return sums;
}
} // namespace

void ClusterCells(const CComplexMat& D, CPtrCtrl* clusters) {
    if (clusters == nullptr) return;
    clusters->DeleteAll();
    const int rows = D.nRows, cols = D.nCols;
    const tagComplex* cells = D.buffer.GetArray();
    if (cells == nullptr || rows <= 0 || cols <= 0) return;
    PendingCells pending(cells, rows * cols);
    std::vector<int> work(64);
    // Pending cells in row-major order: each starts the cluster it is the first cell of.
    for (size_t i = 0; i < pending.Words(); ++i) {
        for (uint64_t word; (word = pending.Word(i)) != 0;) {
            const int start = static_cast<int>(i * 64 + __builtin_ctzll(word));
            pending.Take(start);
            const ClusterSums sums = FillCluster(pending, rows, cols, start, work);
            if (sums.count < kMinimumClusterCells) continue;
            clusters->AddData(PackMptCell(static_cast<int32_t>(sums.rows / sums.count),
                                          static_cast<int32_t>(sums.cols / sums.count)));
        }
    }
}
