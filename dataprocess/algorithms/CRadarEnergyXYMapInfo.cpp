/*
 * Each frame goes through Update in a fixed order: decay into mDecayed, scale and smooth through
 * mScratch into mCurrent, then learn and subtract mBackground. mDecayed and mBackground carry
 * state from frame to frame, while mCurrent and mScratch are rebuilt. The owner sets mWidth and
 * then calls Reset, because Update returns untouched unless all four maps already have that shape.
 */
#include "dataprocess/algorithms/CRadarEnergyXYMapInfo.h"

#include <algorithm>

namespace {
constexpr double kKeep = 0.1;     // share of the decayed map kept when a cell lights up
constexpr double kDecay = 0.9;    // share kept when it does not
constexpr double kLit = 1.0;      // cells at or below this count as dark
constexpr double kFloor = 1.0;    // background-free values below this become 0
constexpr int kDefaultAverageCount = 64;

bool HasShape(const CComplexMat& m, int rows, int cols) {
    return m.nRows == rows && m.nCols == cols && m.buffer.GetArray() != nullptr;
}
}  // namespace

CRadarEnergyXYMapInfo::CRadarEnergyXYMapInfo() : mWidth(0), mAverageCount(kDefaultAverageCount) {}

CRadarEnergyXYMapInfo::~CRadarEnergyXYMapInfo() = default;

void CRadarEnergyXYMapInfo::Reset() {
    if (mWidth <= 0) return;
    mCurrent.Init(mWidth, 2 * mWidth, 1);
    mDecayed.Init(mWidth, 2 * mWidth, 1);
    mScratch.Init(mWidth, 2 * mWidth, 1);
    mBackground.Init(mWidth, 2 * mWidth, 1);
}

void CRadarEnergyXYMapInfo::Free() {
    mCurrent.Free();
    mDecayed.Free();
    mScratch.Free();
    mBackground.Free();
}

void CRadarEnergyXYMapInfo::Update(const CComplexMat& xy, int smoothSize, double* maximum, double* minimum) {
    const int rows = mWidth;
    const int cols = 2 * mWidth;
    if (rows <= 0 || !HasShape(xy, rows, cols) || !HasShape(mCurrent, rows, cols) ||
        !HasShape(mDecayed, rows, cols) || !HasShape(mScratch, rows, cols) || !HasShape(mBackground, rows, cols))
        return;
    const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(cols);
    const tagComplex* in = xy.buffer.GetArray();
    tagComplex* decayed = mDecayed.buffer.GetArray();
    tagComplex* current = mCurrent.buffer.GetArray();
    const double scale = smoothSize * 0.5;
    for (size_t k = 0; k < count; ++k) {
        const double e = in[k].re;
        // A lit cell follows the input quickly and a dark one fades: from 0, an input of 100 gives
        // 90, and a dark frame after it leaves 81.
        decayed[k].re = e > kLit ? kKeep * decayed[k].re + kDecay * e : kDecay * decayed[k].re;
        decayed[k].im = 0.0;
        current[k] = tagComplex{decayed[k].re * scale, 0.0};
    }
    // Two passes, so the result ends in mCurrent again.
    mCurrent.SmoothTo(mScratch, smoothSize, smoothSize, MATRIX_VALUE_REAL);
    mScratch.SmoothTo(mCurrent, smoothSize, smoothSize, MATRIX_VALUE_REAL);

    const double n = std::max(mAverageCount, 1);
    tagComplex* background = mBackground.buffer.GetArray();
    double high = 0.0;
    double low = 0.0;
    for (size_t k = 0; k < count; ++k) {
        // The background learns the frame before it is subtracted, so a sudden 64 over an empty
        // background with n = 64 leaves 64 - 1 = 63. With n = 1 the background equals the frame
        // and the map becomes all 0.
        background[k].re = ((n - 1.0) * background[k].re + current[k].re) / n;
        double d = current[k].re - background[k].re;
        if (d < kFloor) d = 0.0;
        current[k].re = d;
        if (k == 0 || d > high) high = d;
        if (k == 0 || d < low) low = d;
    }
    // Both are read before they are written, so the caller must initialise them.
    if (maximum != nullptr) *maximum = std::max(*maximum, high);
    if (minimum != nullptr) *minimum = std::min(*minimum, low);
}
