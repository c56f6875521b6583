/*
 * Removes still echoes from each virtual channel by subtracting a background remembered from
 * earlier chirps. For every channel, ApplyMTIFilter works out the rows and columns that all
 * matrices involved can hold, runs one of two background models on them, then clears the output
 * rows below. The models read and update the channel's own row in the state matrices, so frames
 * must come in order and the states must be kept between calls.
 */
#include "dataprocess/algorithms/ApplyMTIFilter.h"

#include <algorithm>
#include <vector>

#include "dataprocess/algorithms/BGClusterRemove.h"

namespace {
// Does no bounds check; HasRow must have accepted the channel first.
tagComplex* StateRow(CComplexMat& state, int channel) {
    return state.buffer.GetArray() + static_cast<ptrdiff_t>(channel) * state.nCols;
}

bool HasRow(const CComplexMat& m, int row) { return m.buffer.GetArray() != nullptr && row < m.nRows; }

// The clutter filter's recurrence on the channel's own state rows: the shared routine keeps its
// states as whole matrices, so each row goes through a one-row copy and back.
void RemoveExponentialBackground(const CComplexMat& a, int rows, int cols, double alpha, double beta, tagComplex* s1,
                                 tagComplex* s2, CComplexMat& m) {
    if (rows <= 0 || cols <= 0) return;
    CComplexMat row1(1, cols), row2(1, cols);
    std::copy(s1, s1 + cols, row1.buffer.GetArray());
    std::copy(s2, s2 + cols, row2.buffer.GetArray());
    // The routine takes the last row and column inclusively, hence the - 1.
    BGClusterRemove(a, rows - 1, cols - 1, row1, row2, alpha, beta, m);
    // Without this copy back the next frame would start from the old background again.
    std::copy(row1.buffer.GetArray(), row1.buffer.GetArray() + cols, s1);
    std::copy(row2.buffer.GetArray(), row2.buffer.GetArray() + cols, s2);
}

// The frame's mean chirp (over chirps rows of A) is taken before M is written, since M may be A.
void SubtractPreviousMean(const CComplexMat& a, int chirps, int rows, int cols, tagComplex* s0, CComplexMat& m) {
    // Summed over all chirps of A even when M has fewer rows, so the stored mean does not depend
    // on M's size.
    std::vector<tagComplex> mean(static_cast<size_t>(cols), tagComplex{0.0, 0.0});
    for (int r = 0; r < chirps; ++r) {
        const tagComplex* in = a.buffer.GetArray() + static_cast<ptrdiff_t>(r) * a.nCols;
        for (int c = 0; c < cols; ++c) {
            mean[c].re += in[c].re;
            mean[c].im += in[c].im;
        }
    }
    for (int r = 0; r < rows; ++r) {
        const tagComplex* in = a.buffer.GetArray() + static_cast<ptrdiff_t>(r) * a.nCols;
        tagComplex* out = m.buffer.GetArray() + static_cast<ptrdiff_t>(r) * m.nCols;
        for (int c = 0; c < cols; ++c) out[c] = tagComplex{in[c].re - s0[c].re, in[c].im - s0[c].im};
    }
    // Replaced only after the loop above has used the old mean. With one column, chirps 3 and 5
    // and a stored mean of 1, the output is 2 and 4 and the new mean is 4.
    for (int c = 0; c < cols; ++c) s0[c] = tagComplex{mean[c].re / chirps, mean[c].im / chirps};
}

void ZeroRowsFrom(int from, int cols, CComplexMat& m) {
    for (int r = from; r < m.nRows; ++r) {
        tagComplex* out = m.buffer.GetArray() + static_cast<ptrdiff_t>(r) * m.nCols;
        std::fill(out, out + cols, tagComplex{0.0, 0.0});
    }
}
} // namespace

void ApplyMTIFilter(const CComplexMat* A, int chirpRows, int mtiFuncType, double alpha, double beta,
                    CComplexMat& state0, CComplexMat& state1, CComplexMat& state2, CComplexMat* M) {
    if (A == nullptr || M == nullptr) return;
    for (int j = 0; j < kMptVirtualChannels; ++j) {
        const CComplexMat& a = A[j];
        CComplexMat& m = M[j];
        if (a.buffer.GetArray() == nullptr || m.buffer.GetArray() == nullptr || a.nRows <= 0) continue;
        const int chirps = std::min(a.nRows, chirpRows);
        const int rows = std::min(chirps, m.nRows);
        // Also ensures chirps is at least 1, which the division in SubtractPreviousMean needs. A
        // skipped channel keeps its M and its states as they were.
        if (rows <= 0) continue;
        if (mtiFuncType != 0) {
            if (!HasRow(state1, j) || !HasRow(state2, j)) continue;
            const int cols = std::min({a.nCols, m.nCols, state1.nCols, state2.nCols});
            RemoveExponentialBackground(a, rows, cols, alpha, beta, StateRow(state1, j), StateRow(state2, j), m);
            ZeroRowsFrom(rows, cols, m);
        } else {
            if (!HasRow(state0, j)) continue;
            const int cols = std::min({a.nCols, m.nCols, state0.nCols});
            SubtractPreviousMean(a, chirps, rows, cols, StateRow(state0, j), m);
            // Comes after the filter because M may be A, whose later rows must not be cleared
            // before they are read.
            ZeroRowsFrom(rows, cols, m);
        }
    }
}
