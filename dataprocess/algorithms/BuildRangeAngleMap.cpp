/*
 * Turns range-Doppler peaks into a top view by estimating one angle per peak from its eight
 * channel cells and converting range and angle to a forward and a lateral cell. A peak must pass
 * the bounds of X, the map limits, the bounds of P and the optional mask before it competes for
 * its cell by summed magnitude.
 */
#include "dataprocess/algorithms/BuildRangeAngleMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "dataprocess/algorithms/ApplyMTIFilter.h"
#include "dataprocess/algorithms/MptPackedCell.h"
#include "dataprocess/math/ComplexCellFunctions_internal.h"

namespace {
bool HoldsCell(const CComplexMat& m, int row, int col) {
    return m.buffer.GetArray() != nullptr && row >= 0 && col >= 0 && row < m.nRows && col < m.nCols;
}
} // namespace

int RangeAngleMapHalfWidth(int forwardCells) {
    // For 100 forward cells this is 86.6, rounded up to 87.
    return static_cast<int>(std::ceil(std::sin(60.0 * M_PI / 180.0) * forwardCells));
}

void BuildRangeAngleMap(CCalc8ChannelPhase& calc, CPtrCtrl* peaks, int interpolationRate, double velocityResolution,
                        const CComplexMat* X, int lateralMin, int lateralMax, int forwardBound,
                        const uint8_t* detectMask, CComplexMat& P) {
    P.ZeroValue();
    if (peaks == nullptr || X == nullptr || P.buffer.GetArray() == nullptr) return;
    const int rate = std::max(1, interpolationRate);
    const int64_t maskStride = static_cast<int64_t>(lateralMax) - lateralMin;
    const int dopplerRows = X[0].nRows;
    for (int n = 0, count = peaks->GetCount(); n < count; ++n) {
        const void* peak = peaks->GetAt(n);
        const int g = MptCellRow(peak), k = MptCellColumn(peak);
        // Only the lookup in X uses the coarse bin: at rate 4, k = 42 reads bin 10, while the map
        // position below keeps the finer 42.
        const int b = k / rate;
        tagComplex s[kMptVirtualChannels];
        bool inside = true;
        for (int j = 0; j < kMptVirtualChannels && inside; ++j) {
            inside = HoldsCell(X[j], g, b);
            if (inside) s[j] = X[j].buffer.GetArray()[static_cast<ptrdiff_t>(g) * X[j].nCols + b];
        }
        if (!inside) continue;
        const double angle = calc.CalcAngle(s);
        // The casts cut towards zero. For k = 40 and an angle of 0.5 rad, f is 35 (from 35.1) and
        // l is 19 (from 19.2); with lateralMin -87 the column is 106.
        const int f = static_cast<int>(std::cos(angle) * k);
        const int l = static_cast<int>(std::sin(angle) * k);
        // Both lateral limits are exclusive: for -87 and 88, l runs from -86 to 86, so columns 0
        // and 174 stay zero.
        if (!(f >= 0 && f < forwardBound && lateralMin < l && l < static_cast<int64_t>(lateralMax) - 1)) continue;
        const int64_t column = static_cast<int64_t>(l) - lateralMin;
        // The clamp keeps the narrowing to int from wrapping a huge column into a valid one.
        if (!HoldsCell(P, f, static_cast<int>(std::min<int64_t>(column, INT32_MAX)))) continue;
        if (detectMask != nullptr && detectMask[f * maskStride + column] == 0) continue;
        double value = 0.0;
        for (const tagComplex& z : s) value += GetComplexModulus(z);
        tagComplex& cell = P.buffer.GetArray()[static_cast<ptrdiff_t>(f) * P.nCols + column];
        // Strictly greater, so the first of two equal peaks stays. With 64 Doppler rows, g = 32
        // gives velocity 0 and g = 30 gives -2 steps.
        if (value > cell.re) cell = tagComplex{value, (g - dopplerRows / 2) * velocityResolution};
    }
}
