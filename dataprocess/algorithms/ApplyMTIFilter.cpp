#include "dataprocess/algorithms/ApplyMTIFilter.h"

#include <algorithm>
#include <vector>

namespace {
tagComplex* StateRow(CComplexMat& state, int channel) {
    return state.buffer.GetArray() + static_cast<ptrdiff_t>(channel) * state.nCols;
}

bool HasRow(const CComplexMat& m, int row) { return m.buffer.GetArray() != nullptr && row < m.nRows; }

// Per range bin s1 follows the chirps slowly and s2 follows what s1 leaves; the output is what
// both leave. Each input cell is read before its output cell is written, so M may be A.
void RemoveExponentialBackground(const CComplexMat& a, int rows, int cols, double alpha, double beta, tagComplex* s1,
                                 tagComplex* s2, CComplexMat& m) {
    for (int r = 0; r < rows; ++r) {
        const tagComplex* in = a.buffer.GetArray() + static_cast<ptrdiff_t>(r) * a.nCols;
        tagComplex* out = m.buffer.GetArray() + static_cast<ptrdiff_t>(r) * m.nCols;
        for (int c = 0; c < cols; ++c) {
            const tagComplex x = in[c];
            s1[c].re = alpha * s1[c].re + (1 - alpha) * x.re;
            s1[c].im = alpha * s1[c].im + (1 - alpha) * x.im;
            const double er = x.re - s1[c].re, ei = x.im - s1[c].im;
            s2[c].re = beta * s2[c].re + (1 - beta) * er;
            s2[c].im = beta * s2[c].im + (1 - beta) * ei;
            out[c] = tagComplex{er - s2[c].re, ei - s2[c].im};
        }
    }
}

// The frame's mean chirp is taken before M is written, since M may be A.
void SubtractPreviousMean(const CComplexMat& a, int rows, int cols, tagComplex* s0, CComplexMat& m) {
    std::vector<tagComplex> mean(static_cast<size_t>(cols), tagComplex{0.0, 0.0});
    for (int r = 0; r < a.nRows; ++r) {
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
    for (int c = 0; c < cols; ++c) s0[c] = tagComplex{mean[c].re / a.nRows, mean[c].im / a.nRows};
}
} // namespace

void ApplyMTIFilter(const CComplexMat* A, int mtiFuncType, double alpha, double beta, CComplexMat& state0,
                    CComplexMat& state1, CComplexMat& state2, CComplexMat* M) {
    if (A == nullptr || M == nullptr) return;
    for (int j = 0; j < kMptVirtualChannels; ++j) {
        const CComplexMat& a = A[j];
        CComplexMat& m = M[j];
        if (a.buffer.GetArray() == nullptr || m.buffer.GetArray() == nullptr || a.nRows <= 0) continue;
        const int rows = std::min(a.nRows, m.nRows);
        if (mtiFuncType != 0) {
            if (!HasRow(state1, j) || !HasRow(state2, j)) continue;
            const int cols = std::min({a.nCols, m.nCols, state1.nCols, state2.nCols});
            RemoveExponentialBackground(a, rows, cols, alpha, beta, StateRow(state1, j), StateRow(state2, j), m);
        } else {
            if (!HasRow(state0, j)) continue;
            const int cols = std::min({a.nCols, m.nCols, state0.nCols});
            SubtractPreviousMean(a, rows, cols, StateRow(state0, j), m);
        }
    }
}
