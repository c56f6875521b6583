#include "dataprocess/algorithms/MptCaCfar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
constexpr int kGuardHalf = 2;  // the inner 5 x 5: guard cells and the cell under test
constexpr double kUnitRoundoff = DBL_EPSILON / 2;

bool IsReferenceOffset(int dr, int dc) { return std::abs(dr) > kGuardHalf || std::abs(dc) > kGuardHalf; }
} // namespace

double MptCaCfarScale(double pfa) {
    return kMptCfarReferenceCells * (std::pow(pfa, -1.0 / kMptCfarReferenceCells) - 1.0);
}

double MptCaCfarDirectSum(const tagComplex* cells, int cols, int row, int col) {
    double sum = 0.0;
    for (int dr = -kMptCfarHalfWindow; dr <= kMptCfarHalfWindow; ++dr) {
        const tagComplex* line = cells + static_cast<ptrdiff_t>(row + dr) * cols + col;
        for (int dc = -kMptCfarHalfWindow; dc <= kMptCfarHalfWindow; ++dc)
            if (IsReferenceOffset(dr, dc)) sum += line[dc].re;
    }
    return sum;
}

void MptCaCfarDetect(const CComplexMat& map, double scale, int firstCol, int lastCol, std::vector<uint8_t>& detected) {
    const int rows = map.nRows, cols = map.nCols;
    const tagComplex* cells = map.buffer.GetArray();
    detected.assign(rows > 0 && cols > 0 && cells != nullptr ? static_cast<size_t>(rows) * cols : 0, 0);
    const int h = kMptCfarHalfWindow, g = kGuardHalf;
    if (detected.empty() || rows <= 2 * h || cols <= 2 * h) return;
    const int c0 = std::max(h, firstCol), c1 = std::min(cols - 1 - h, lastCol);
    if (c0 > c1) return;

    auto re = [&](int r, int c) { return cells[static_cast<ptrdiff_t>(r) * cols + c].re; };

    // Every slid sum stays within (28 rows + 4 cols + 256) roundings of the whole map's magnitude
    // from the direct sum (the bands slide down 2 rows per step, the boxes along 2 columns per
    // step, each box holding 9 or 5 bands); twice that is the margin beyond which the slid
    // threshold cannot disagree with the direct one. A non-finite map makes it NaN or infinite,
    // and every decision then goes to the direct sum.
    double lanes[4] = {0.0, 0.0, 0.0, 0.0};
    const ptrdiff_t n = static_cast<ptrdiff_t>(rows) * cols;
    for (ptrdiff_t k = 0; k < n; ++k) lanes[k & 3] += std::fabs(cells[k].re);
    const double magnitude = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
    const double sumMargin = 2.0 * (28.0 * rows + 4.0 * cols + 256.0) * kUnitRoundoff * magnitude;
    const double thresholdMargin = std::fabs(scale) * sumMargin / kMptCfarReferenceCells;
    // Within the margin's 8 roundings of the threshold, multiplying by scale / 56 decides as well
    // as dividing scale x sum by 56.
    const double perCell = scale / kMptCfarReferenceCells;

    // Column sums over the 9-row and 5-row bands centred on the current row.
    std::vector<double> band9(cols, 0.0), band5(cols, 0.0);
    for (int r = 0; r <= 2 * h; ++r)
        for (int c = 0; c < cols; ++c) band9[c] += re(r, c);
    for (int r = h - g; r <= h + g; ++r)
        for (int c = 0; c < cols; ++c) band5[c] += re(r, c);

    for (int i = h; i <= rows - 1 - h; ++i) {
        if (i > h) {
            for (int c = 0; c < cols; ++c) {
                band9[c] += re(i + h, c) - re(i - h - 1, c);
                band5[c] += re(i + g, c) - re(i - g - 1, c);
            }
        }
        double box9 = 0.0, box5 = 0.0;
        for (int c = c0 - h; c <= c0 + h; ++c) box9 += band9[c];
        for (int c = c0 - g; c <= c0 + g; ++c) box5 += band5[c];
        for (int j = c0; j <= c1; ++j) {
            if (j > c0) {
                box9 += band9[j + h] - band9[j - h - 1];
                box5 += band5[j + g] - band5[j - g - 1];
            }
            const double value = re(i, j);
            const double threshold = (box9 - box5) * perCell;
            const double gap = value - threshold;
            const double margin = thresholdMargin + 8.0 * kUnitRoundoff * std::fabs(threshold);
            bool hit;
            if (gap > margin)
                hit = true;
            else if (gap < -margin)
                hit = false;
            else
                hit = value > scale * MptCaCfarDirectSum(cells, cols, i, j) / kMptCfarReferenceCells;
            detected[static_cast<size_t>(i) * cols + j] = hit ? 1 : 0;
        }
    }
}
