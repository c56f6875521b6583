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

// Clears and sums every cell 4-connected to start that is still pending.
ClusterSums FillCluster(std::vector<uint8_t>& pending, int rows, int cols, int start, std::vector<int>& work) {
    ClusterSums sums;
    work.clear();
    pending[start] = 0;
    work.push_back(start);
    while (!work.empty()) {
        const int cell = work.back();
        work.pop_back();
        const int r = cell / cols, c = cell % cols;
        ++sums.count;
        sums.rows += r;
        sums.cols += c;
        const auto visit = [&](int next) {
            if (pending[next]) {
                pending[next] = 0;
                work.push_back(next);
            }
        };
        if (r > 0) visit(cell - cols);
        if (r < rows - 1) visit(cell + cols);
        if (c > 0) visit(cell - 1);
        if (c < cols - 1) visit(cell + 1);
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
    const int n = rows * cols;
    std::vector<uint8_t> pending(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) pending[k] = std::fabs(cells[k].re) >= kDetectedMinimum ? 1 : 0;
    std::vector<int> work;
    for (int k = 0; k < n; ++k) {
        if (!pending[k]) continue;
        const ClusterSums sums = FillCluster(pending, rows, cols, k, work);
        if (sums.count < kMinimumClusterCells) continue;
        clusters->AddData(PackMptCell(static_cast<int32_t>(sums.rows / sums.count),
                                      static_cast<int32_t>(sums.cols / sums.count)));
    }
}
