// Box smoothing of CComplexMat with running sums along each row.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dataprocess/math/CComplexMat.h"

namespace {
// Running sums over the window's rows r0 ... r1 of the columns that entered and have not left.
struct ColumnSums {
    const tagComplex* cells;
    int nCols;
    int r0, r1;
    double re = 0.0, im = 0.0;
    int count = 0;

    void Add(int64_t c) {
        if (c < 0 || c >= nCols) return;
        for (int r = r0; r <= r1; ++r) {
            const tagComplex& cell = cells[static_cast<ptrdiff_t>(r) * nCols + c];
            re += cell.re;
            im += cell.im;
        }
        count += r1 - r0 + 1;
    }

    void Remove(int64_t c) {
        if (c < 0 || c >= nCols) return;
        for (int r = r0; r <= r1; ++r) {
            const tagComplex& cell = cells[static_cast<ptrdiff_t>(r) * nCols + c];
            re -= cell.re;
            im -= cell.im;
        }
        count -= r1 - r0 + 1;
    }
};
} // namespace

void CComplexMat::SmoothTo(CComplexMat& dst, int a, int b, eMATRIX_VALUE_TYPE type) const {
    if (dst.nRows != nRows || dst.nCols != nCols) return;
    // A window without columns or rows counts no cell, and other types write nothing.
    if (a < 1 || b < 1) return;
    if (type != MATRIX_VALUE_REAL && type != MATRIX_VALUE_IMAG && type != MATRIX_VALUE_BOTH) return;
    const tagComplex* in = buffer.GetArray();
    tagComplex* out = dst.buffer.GetArray();
    if (in == nullptr || out == nullptr) return;
    // Writing into the cells being read would feed smoothed values back in.
    std::vector<tagComplex> store;
    if (in == out) {
        store.assign(in, in + Size());
        in = store.data();
    }
    // 64 bits: window edges of a huge a or b pass the int range.
    const int64_t h = b / 2, w = a / 2;
    for (int i = 0; i < nRows; ++i) {
        ColumnSums sums{in, nCols, static_cast<int>(std::max<int64_t>(0, i - h)),
                        static_cast<int>(std::min<int64_t>(nRows - 1, i - h + b - 1))};
        // The columns before the first entering one; only those inside the matrix count.
        const int64_t lastBefore = std::min<int64_t>(-w + a - 2, nCols - 1);
        for (int64_t c = std::max<int64_t>(-w, 0); c <= lastBefore; ++c) sums.Add(c);
        for (int j = 0; j < nCols; ++j) {
            sums.Add(j - w + a - 1);
            const ptrdiff_t k = static_cast<ptrdiff_t>(i) * nCols + j;
            if (sums.count > 0) {
                const tagComplex cell = in[k];
                const double re = type == MATRIX_VALUE_IMAG ? cell.re : sums.re / sums.count;
                const double im = type == MATRIX_VALUE_REAL ? cell.im : sums.im / sums.count;
                out[k] = tagComplex{re, im};
            }
            sums.Remove(j - w);
        }
    }
}

CComplexMat CComplexMat::Smooth(int a, int b, eMATRIX_VALUE_TYPE type) const {
    // Cells that SmoothTo leaves alone (a type it does not know) stay (0, 0).
    CComplexMat result(nRows, nCols, 1, 0.0, 0.0);
    SmoothTo(result, a, b, type);
    return result;
}
