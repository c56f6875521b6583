/*
 * Locates the largest real part in a window and refines its position with a damped centroid. The
 * window is first clamped to the matrix, then scanned for the peak, and the weights around the
 * peak are summed in window-relative indices. Every exit goes through SetResult, so each output
 * pointer may be null.
 */
#include "dataprocess/algorithms/FindPeakCentroid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
// Wider than kLastWeightedDistance, so visited cells farther away than 4 add zero weight.
constexpr int kReach = 9;          // rows and columns either side of the peak that are visited
constexpr int kFullWeightDistance = 1;
constexpr int kLastWeightedDistance = 4;

void SetResult(double* column, double* row, double* value, double c, double r, double v) {
    if (column != nullptr) *column = c;
    if (row != nullptr) *row = r;
    if (value != nullptr) *value = v;
}

// A cell of 6 counts as 6 at distance 1, as 3 at distance 2, as 1.5 at distance 4 and as 0 at
// distance 5.
double WeightAt(double cell, int distance) {
    if (distance <= kFullWeightDistance) return cell;
    if (distance <= kLastWeightedDistance) return cell / distance;
    return 0.0;
}
}  // namespace

void FindPeakCentroid(const CComplexMat& matrix, int firstRow, int lastRow, int firstCol, int lastCol,
                      double* column, double* row, double* value) {
    int r0 = std::max(firstRow, 0);
    int c0 = std::max(firstCol, 0);
    const tagComplex* cells = matrix.buffer.GetArray();
    if (cells == nullptr || matrix.nRows <= 0 || matrix.nCols <= 0) {
        SetResult(column, row, value, c0 - 1.0, r0 - 1.0, 0.0);
        return;
    }
    const int r1 = lastRow < 0 ? matrix.nRows - 1 : std::min(lastRow, matrix.nRows - 1);
    const int c1 = lastCol < 0 ? matrix.nCols - 1 : std::min(lastCol, matrix.nCols - 1);
    // A first index past the end is pulled back: row 50 of a 10-row matrix becomes row 9.
    r0 = std::min(r0, matrix.nRows - 1);
    c0 = std::min(c0, matrix.nCols - 1);
    if (r0 > r1 || c0 > c1) {
        SetResult(column, row, value, c0 - 1.0, r0 - 1.0, 0.0);
        return;
    }
    const auto at = [&](int r, int c) { return cells[static_cast<size_t>(r) * matrix.nCols + c].re; };

    int peakRow = r0;
    int peakCol = c0;
    double peak = at(r0, c0);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (at(r, c) > peak) {
                // Only a strictly larger value moves the peak, so ties go to the first cell in
                // row-major order.
                peak = at(r, c);
                peakRow = r;
                peakCol = c;
            }

    const int pr = peakRow - r0;
    const int pc = peakCol - c0;
    double sumWeight = 0.0;
    double sumRow = 0.0;
    double sumCol = 0.0;
    for (int i = std::max(0, pr - kReach); i < std::min(r1 - r0 + 1, pr + kReach + 1); ++i)
        for (int j = std::max(0, pc - kReach); j < std::min(c1 - c0 + 1, pc + kReach + 1); ++j) {
            const double w = WeightAt(at(r0 + i, c0 + j), std::abs(i - pr) + std::abs(j - pc));
            sumWeight += w;
            sumRow += i * w;
            // For one row holding 2, 4, 3 from column 10 on, the sums are 9 and 0 * 2 + 1 * 4 + 2
            // * 3 = 10, giving column 10 + 10 / 9 = 11.11.
            sumCol += j * w;
        }
    // The sum counts as an integer: below one in size there is no weight (trunc, not a cast,
    // stays defined for any double).
    if (std::trunc(sumWeight) != 0.0)
        SetResult(column, row, value, c0 + sumCol / sumWeight, r0 + sumRow / sumWeight, peak);
    else
        SetResult(column, row, value, c0 - 1.0, r0 - 1.0, peak);
}
