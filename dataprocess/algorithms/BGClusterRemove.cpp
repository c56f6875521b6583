/*
 * Runs two exponential averages per column down the rows: the first follows the input, the second
 * follows what the first leaves over, and the output is the rest after both. Each row continues
 * from the state the row above left behind, so row order matters.
 */
#include "dataprocess/algorithms/BGClusterRemove.h"

#include <algorithm>

void BGClusterRemove(const CComplexMat& input, int lastRow, int lastCol, CComplexMat& state1, CComplexMat& state2,
                     double alpha, double beta, CComplexMat& output) {
    if (lastRow < 0 || lastCol < 0) return;
    const int rows = std::min({lastRow + 1, input.nRows, output.nRows});
    // State cells are indexed by column alone, so the states limit the columns but not the rows.
    const int cols = std::min({lastCol + 1, input.nCols, output.nCols, state1.Size(), state2.Size()});
    if (rows <= 0 || cols <= 0) return;

    const tagComplex* in = input.buffer.GetArray();
    tagComplex* out = output.buffer.GetArray();
    tagComplex* s1 = state1.buffer.GetArray();
    tagComplex* s2 = state2.buffer.GetArray();
    const double keep1 = 1 - alpha, keep2 = 1 - beta;
    for (int i = 0; i < rows; ++i) {
        const tagComplex* inRow = in + static_cast<size_t>(i) * input.nCols;
        tagComplex* outRow = out + static_cast<size_t>(i) * output.nCols;
        for (int j = 0; j < cols; ++j) {
            // Read the input cell before the output cell is written: in place gives the same.
            const tagComplex x = inRow[j];
            // The state takes in the cell before it is subtracted. With alpha and beta 0.9, zero
            // states and x = 10, s1 becomes 1, y is 9, s2 becomes 0.9 and the output is 8.1.
            s1[j].re = keep1 * x.re + alpha * s1[j].re;
            s1[j].im = keep1 * x.im + alpha * s1[j].im;
            const double yRe = x.re - s1[j].re, yIm = x.im - s1[j].im;
            s2[j].re = keep2 * yRe + beta * s2[j].re;
            s2[j].im = keep2 * yIm + beta * s2[j].im;
            outRow[j].re = yRe - s2[j].re;
            outRow[j].im = yIm - s2[j].im;
        }
    }
}
