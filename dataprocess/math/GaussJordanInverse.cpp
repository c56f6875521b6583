/*
 * Inverts a square matrix in its own storage by Gauss-Jordan elimination. Step k brings the
 * largest remaining element to (k, k), records the row and column it came from, and clears column
 * k from the other rows while that column takes on values of the inverse. A final pass uses the
 * recorded swaps to restore the order.
 */
#include <cmath>
#include <utility>
#include <vector>

#include "dataprocess/math/GaussJordanInverse_internal.h"

namespace {
void SwapRows(double* a, int n, int r1, int r2) {
    if (r1 == r2) return;
    for (int j = 0; j < n; ++j) std::swap(a[static_cast<size_t>(r1) * n + j], a[static_cast<size_t>(r2) * n + j]);
}

void SwapCols(double* a, int n, int c1, int c2) {
    if (c1 == c2) return;
    for (int i = 0; i < n; ++i) std::swap(a[static_cast<size_t>(i) * n + c1], a[static_cast<size_t>(i) * n + c2]);
}
} // namespace

int GaussJordanInverse(int n, double* matrix, double eps) {
    if (n <= 0) return 1;
    const size_t size = static_cast<size_t>(n);
    auto at = [&](int i, int j) -> double& { return matrix[static_cast<size_t>(i) * size + j]; };
    std::vector<int> pivotRow(size), pivotCol(size);
    for (int k = 0; k < n; ++k) {
        // The first largest element in row-by-row order; a NaN never becomes the pivot.
        double largest = 0.0;
        for (int i = k; i < n; ++i)
            for (int j = k; j < n; ++j) {
                const double v = std::fabs(at(i, j));
                if (v > largest) {
                    largest = v;
                    pivotRow[k] = i;
                    pivotCol[k] = j;
                }
            }
        if (!(largest > eps)) return 0;
        SwapRows(matrix, n, k, pivotRow[k]);
        SwapCols(matrix, n, k, pivotCol[k]);
        at(k, k) = 1.0 / at(k, k);
        for (int j = 0; j < n; ++j)
            if (j != k) at(k, j) = at(k, j) * at(k, k);
        // Column k is skipped because at(i, k) is still needed as the multiplier; the loop after
        // this one overwrites it.
        for (int i = 0; i < n; ++i) {
            if (i == k) continue;
            for (int j = 0; j < n; ++j)
                if (j != k) at(i, j) = at(i, j) - at(k, j) * at(i, k);
        }
        for (int i = 0; i < n; ++i)
            if (i != k) at(i, k) = -at(k, k) * at(i, k);
    }
    // Undone last to first with the roles exchanged: a column swap of the input is a row swap of
    // its inverse, and the reverse.
    for (int k = n - 1; k >= 0; --k) {
        SwapRows(matrix, n, k, pivotCol[k]);
        SwapCols(matrix, n, k, pivotRow[k]);
    }
    return 1;
}
