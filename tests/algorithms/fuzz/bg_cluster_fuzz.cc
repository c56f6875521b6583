// The clutter filter with random shapes, limits and coefficients: cells outside what input,
// output and both states hold stay untouched, and in place equals a separate output.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "dataprocess/algorithms/BGClusterRemove.h"

namespace {
uint8_t At(const uint8_t* data, size_t size, size_t i) { return i < size ? data[i] : 0; }

bool SameCells(const CComplexMat& a, const CComplexMat& b) {
    if (a.Size() != b.Size()) return false;
    for (int i = 0; i < a.Size(); ++i) {
        const tagComplex x = a.buffer.GetArray()[i], y = b.buffer.GetArray()[i];
        // Bitwise: NaN from infinite inputs must agree too.
        if (std::memcmp(&x, &y, sizeof x) != 0) return false;
    }
    return true;
}

CComplexMat Filled(int rows, int cols, const uint8_t* data, size_t size, size_t& at) {
    CComplexMat m(rows, cols, 1);
    for (int i = 0; i < m.Size(); ++i) {
        const int8_t re = static_cast<int8_t>(At(data, size, at++));
        m.buffer.GetArray()[i] = {re * 1.5, -re * 0.25};
    }
    return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    const int inRows = At(data, size, at++) % 9, inCols = At(data, size, at++) % 9;
    const int outRows = At(data, size, at++) % 9, outCols = At(data, size, at++) % 9;
    const int s1Cols = At(data, size, at++) % 9, s2Cols = At(data, size, at++) % 9;
    const int lastRow = static_cast<int8_t>(At(data, size, at++)) % 12;
    const int lastCol = static_cast<int8_t>(At(data, size, at++)) % 12;
    const double alpha = At(data, size, at++) / 255.0, beta = At(data, size, at++) / 255.0;

    const CComplexMat input = Filled(inRows, inCols, data, size, at);
    CComplexMat output = Filled(outRows, outCols, data, size, at);
    const CComplexMat outputBefore = output.Copy();
    CComplexMat s1(1, s1Cols, 1, 0.5, 0.5), s2(1, s2Cols, 1, -0.5, 0.25);
    CComplexMat t1 = s1.Copy(), t2 = s2.Copy();
    BGClusterRemove(input, lastRow, lastCol, s1, s2, alpha, beta, output);

    int rows = lastRow + 1, cols = lastCol + 1;
    rows = std::min({rows, inRows, outRows});
    cols = std::min({cols, inCols, outCols, s1Cols, s2Cols});
    for (int i = 0; i < outRows; ++i)
        for (int j = 0; j < outCols; ++j) {
            if (i < rows && j < cols) continue;
            const tagComplex a = output.GetOneValue(i, j), b = outputBefore.GetOneValue(i, j);
            if (a.re != b.re || a.im != b.im) std::abort();
        }

    // In place over a copy of the input, cut to the same shape, gives the same cells.
    if (inRows == outRows && inCols == outCols) {
        CComplexMat inPlace = input.Copy();
        CComplexMat expected = outputBefore.Copy();
        BGClusterRemove(input, lastRow, lastCol, t1, t2, alpha, beta, expected);
        // expected now holds the filtered cells over the old output's other cells; compare
        // only the filtered region.
        CComplexMat u1(1, s1Cols, 1, 0.5, 0.5), u2(1, s2Cols, 1, -0.5, 0.25);
        BGClusterRemove(inPlace, lastRow, lastCol, u1, u2, alpha, beta, inPlace);
        for (int i = 0; i < rows; ++i)
            for (int j = 0; j < cols; ++j) {
                const tagComplex a = inPlace.GetOneValue(i, j), b = expected.GetOneValue(i, j);
                if (std::memcmp(&a, &b, sizeof a) != 0) std::abort();
            }
        if (!SameCells(u1, t1) || !SameCells(u2, t2)) std::abort();
    }
    return 0;
}
