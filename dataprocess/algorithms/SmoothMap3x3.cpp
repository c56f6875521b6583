/*
 * Sums each cell's neighbourhood, cut off at the map's edges, and divides by nine, working from a
 * copy when source and target share a buffer.
 */
#include "dataprocess/algorithms/SmoothMap3x3.h"

#include <algorithm>
#include <vector>

void SmoothMap3x3(const CComplexMat& P, CComplexMat& Q) {
    const int rows = P.nRows, cols = P.nCols;
    if (P.buffer.GetArray() == nullptr || rows <= 0 || cols <= 0) {
        Q.Free();
        return;
    }
    // Smoothing in place reads a copy.
    std::vector<tagComplex> copy;
    const tagComplex* in = P.buffer.GetArray();
    // Without the copy, cells already smoothed above and to the left would feed the later sums.
    if (Q.buffer.GetArray() == in) {
        copy.assign(in, in + P.Size());
        in = copy.data();
    }
    if (Q.nRows != rows || Q.nCols != cols) Q.Init(rows, cols);
    tagComplex* out = Q.buffer.GetArray();
    for (int r = 0; r < rows; ++r) {
        const int r0 = std::max(0, r - 1), r1 = std::min(rows - 1, r + 1);
        for (int c = 0; c < cols; ++c) {
            const int c0 = std::max(0, c - 1), c1 = std::min(cols - 1, c + 1);
            // Row by row, left to right: the order of the sum is part of the result.
            double re = 0.0, im = 0.0;
            for (int i = r0; i <= r1; ++i) {
                const tagComplex* line = in + static_cast<ptrdiff_t>(i) * cols;
                for (int j = c0; j <= c1; ++j) {
                    re += line[j].re;
                    im += line[j].im;
                }
            }
            // The divisor stays 9 at the border: in a map of ones, a corner sums four cells and
            // becomes 4/9.
            out[static_cast<ptrdiff_t>(r) * cols + c] = tagComplex{re / 9, im / 9};
        }
    }
}
