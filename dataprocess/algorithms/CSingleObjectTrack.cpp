/*
 * Accumulates radar energy into a top-view map and turns it into one averaged target position per
 * report. Init comes first, since it sizes the maps and clears the tracking state. Each Process
 * call then refreshes mRange and mVelocity from the strongest cleaned cell and, independently of
 * that result, adds the cleaned cells to mMap. GetTrackInfo closes the period: LocatePeak
 * compresses, smooths and scores mMap, moves the search window and stores the map in the history,
 * after which mMap is cleared for the next chunks.
 */
#include "dataprocess/algorithms/CSingleObjectTrack_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/base/PointInPolygon.h"
#include "dataprocess/algorithms/FindPeakCentroid.h"

namespace {
constexpr int kMapRows = 200;
constexpr int kMapCols = 140;
constexpr int kHistoryCount = 8;
// Box sizes of the chunk's clutter estimate and of the report map.
constexpr int kSmoothCells = 3;
constexpr int kDopplerMeanRows = 10;
constexpr int kMapSmoothCells = 5;
// Rows and columns at the matrix edges that the smoothing windows only half cover.
constexpr int kEdgeRows = 4;
constexpr int kEdgeCols = 2;
// Doppler phase turn across the matrix, in radians.
constexpr double kDopplerPhaseSpan = 4.6;
constexpr double kPhaseFloor = 1e-16;
constexpr double kReceiverSpacing = 0.00625;  // metres
constexpr double kWideAngle = 1.4660765716752366;   // 84 degrees
constexpr double kFieldOfView = 1.2217304763960306;  // 70 degrees
constexpr double kNearRange = 0.5;                   // metres
constexpr double kOriginZone = 0.12;                 // metres
// Weights of the last and the new peak when a range is held.
constexpr double kHeldWeight = 0.8;
constexpr double kNewWeight = 0.2;

tagComplex* CellsOf(CComplexMat& m) { return m.buffer.GetArray(); }
const tagComplex* CellsOf(const CComplexMat& m) { return m.buffer.GetArray(); }

// trunc(v) as an int. Callers clamp the result to the map; a non-finite v (never expected) lands
// on an edge instead of being an undefined conversion.
int TruncToInt(double v) {
    // The limit stays well inside the int range, so the offsets and half windows that callers add
    // or subtract afterwards cannot overflow.
    constexpr double kLimit = 1 << 30;
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

// Index 0 is the oldest value and drops out. The ranges overlap, which is why this is memmove;
// count must be at least 1.
void ShiftIn(double* values, int count, double newest) {
    std::memmove(values, values + 1, sizeof(double) * static_cast<size_t>(count - 1));
    values[count - 1] = newest;
}
}  // namespace

CSingleObjectTrack::CSingleObjectTrack()
    : mMapRows(kMapRows),
      mMapCols(kMapCols),
      mHistoryCount(kHistoryCount),
      mWaveLength(0.0),
      mRangeResolution(0.0),
      mRangeOffset(0.09),
      mVelocityResolution(0.0),
      mVelocityOffset(0.0),
      mClutterFactor(2.5),
      mEnergyThreshold(50000.0),
      mLateralOffset(2),
      mDepthOffset(2),
      mWindowGrow(2),
      mWindowRows(12),
      mWindowCols(12),
      mPeakThreshold(1.0),
      mRange(0.0),
      mVelocity(0.0),
      mWindowRowStart(0),
      mWindowRowEnd(kMapRows),
      mWindowColStart(0),
      mWindowColEnd(kMapCols),
      mRecentX(),
      mRecentY(),
      mRecentValid() {}

CSingleObjectTrack::~CSingleObjectTrack() = default;

void CSingleObjectTrack::Init(double waveLength, double rangeResolution, double velocityResolution,
                              const POINT* points, int count) {
    mWaveLength = waveLength;
    mRangeResolution = rangeResolution;
    mVelocityResolution = velocityResolution;
    mMap.Init(mMapRows, mMapCols, 1);
    BuildDetectMask(points, count);
    for (CComplexMat& map : mMapHistory) map.Init(mMapRows, mMapCols, 1);
    mWindowRowStart = 0;
    mWindowRowEnd = mMapRows;
    mWindowColStart = 0;
    mWindowColEnd = mMapCols;
    // 0 means that no range is held, so the first peak found is taken as it is instead of being
    // blended with a value from an earlier start.
    mRange = 0.0;
    mVelocity = 0.0;
    mRowFilter.Reset();
    mColFilter.Reset();
    std::fill(std::begin(mRecentX), std::end(mRecentX), 0.0);
    std::fill(std::begin(mRecentY), std::end(mRecentY), 0.0);
    std::fill(std::begin(mRecentValid), std::end(mRecentValid), 0.0);
    // The length is fixed here; GetTrackInfo only rotates the entries and overwrites the last.
    mResults.assign(static_cast<size_t>(mHistoryCount), TrackResult{0.0, 0.0, 0.0, 0.0, 0.0});
}

// The empty vectors also act as switches: DetectMaskAt then reports every cell open and
// GetTrackInfo stops recording results.
void CSingleObjectTrack::Free() {
    mDetectMask.clear();
    mDetectMask.shrink_to_fit();
    mResults.clear();
    mResults.shrink_to_fit();
}

void CSingleObjectTrack::BuildDetectMask(const POINT* points, int count) {
    mDetectMask.clear();
    if (points == nullptr || count <= 2) return;
    std::vector<POINT> polygon(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        // 64 bits: a lateral coordinate near the int limit must not wrap before the clamp.
        const int64_t lateral = static_cast<int64_t>(points[k].y) + mMapCols / 2;
        polygon[static_cast<size_t>(k)].x = std::clamp<int32_t>(points[k].x, 0, mMapRows);
        polygon[static_cast<size_t>(k)].y = static_cast<int32_t>(std::clamp<int64_t>(lateral, 0, mMapCols));
    }
    // Every cell starts open, and only those the polygon test reports as negative are closed.
    mDetectMask.assign(static_cast<size_t>(mMapRows) * static_cast<size_t>(mMapCols), 1);
    for (int r = 0; r < mMapRows; ++r)
        for (int c = 0; c < mMapCols; ++c)
            if (IsPointInPolygonSides(r, c, polygon.data(), count) < 0)
                mDetectMask[static_cast<size_t>(r) * static_cast<size_t>(mMapCols) + static_cast<size_t>(c)] = 0;
}

int CSingleObjectTrack::DetectMaskAt(int row, int column) const {
    if (mDetectMask.empty() || row < 0 || row >= mMapRows || column < 0 || column >= mMapCols) return 1;
    return mDetectMask[static_cast<size_t>(row) * static_cast<size_t>(mMapCols) + static_cast<size_t>(column)];
}

void CSingleObjectTrack::GetWindow(int* rowStart, int* rowEnd, int* colStart, int* colEnd) const {
    if (rowStart != nullptr) *rowStart = mWindowRowStart;
    if (rowEnd != nullptr) *rowEnd = mWindowRowEnd;
    if (colStart != nullptr) *colStart = mWindowColStart;
    if (colEnd != nullptr) *colEnd = mWindowColEnd;
}

void CSingleObjectTrack::Process(const CComplexMat& crossProducts, int firstColumn) {
    const int rows = crossProducts.nRows, cols = crossProducts.nCols;
    if (rows <= 0 || cols <= 0 || CellsOf(crossProducts) == nullptr) {
        // A negative range marks a chunk without a peak; GetTrackInfo then takes the range from
        // the averaged position, and the next peak is not blended.
        mRange = -1.0;
        mVelocity = 0.0;
        return;
    }
    for (CComplexMat* m : {&mModulus, &mSmoothed, &mDopplerMean, &mClean}) m->Init(rows, cols);
    crossProducts.ModTo(mModulus);
    mModulus.SmoothTo(mSmoothed, kSmoothCells, kSmoothCells, MATRIX_VALUE_REAL);
    mSmoothed.SmoothTo(mDopplerMean, 1, kDopplerMeanRows, MATRIX_VALUE_REAL);
    const tagComplex* s = CellsOf(mSmoothed);
    const tagComplex* n = CellsOf(mDopplerMean);
    tagComplex* d = CellsOf(mClean);
    for (int i = 0; i < mClean.Size(); ++i) {
        // A cell must stand out from its surroundings to survive: a smoothed 1000 over a mean of
        // 300 leaves 1000 - 750 = 250, while over a mean of 400 it becomes 0.
        const double re = s[i].re - mClutterFactor * n[i].re;
        d[i] = tagComplex{re < 0.0 ? 0.0 : re, 0.0};
    }
    // A person's range is his distance from the sensor, whichever bin the gate starts at.
    const int first = std::max(firstColumn, 0);
    FindRangeAndVelocity(rows, first);
    Project(crossProducts, first);
}

void CSingleObjectTrack::FindRangeAndVelocity(int rows, int firstColumn) {
    double column = 0.0, row = 0.0, value = 0.0;
    FindPeakCentroid(mClean, 0, -1, 0, -1, &column, &row, &value);
    // Written as a negation so that a NaN value also counts as no peak.
    if (!(value > mEnergyThreshold)) {
        mRange = -1.0;
        mVelocity = 0.0;
        return;
    }
    // The column counts from the gate, so its start is added first: column 20 with firstColumn 4
    // and 0.05 m per bin gives 1.2 - 0.09 = 1.11 m.
    double range = (column + firstColumn) * mRangeResolution - mRangeOffset;
    // The middle row is zero velocity: row 40 of 64 is 8 resolution steps above it, and rows below
    // the middle come out negative.
    double velocity = (row - rows * 0.5) * mVelocityResolution - mVelocityOffset;
    // A positive mRange vouches for the held velocity as well. A held 1.0 m and a new 2.0 m give
    // 1.2 m, so a single outlier moves the result by a fifth of its distance.
    if (mRange > 0.0) {
        velocity = kNewWeight * velocity + kHeldWeight * mVelocity;
        range = kHeldWeight * mRange + kNewWeight * range;
    }
    mRange = range;
    mVelocity = velocity;
}

void CSingleObjectTrack::Project(const CComplexMat& crossProducts, int firstColumn) {
    const int rows = crossProducts.nRows, cols = crossProducts.nCols;
    const tagComplex* x = CellsOf(crossProducts);
    const tagComplex* d = CellsOf(mClean);
    // Needs at least 9 rows and 5 columns; a smaller matrix runs no iteration and adds nothing.
    for (int i = kEdgeRows; i <= rows - 1 - kEdgeRows; ++i) {
        // The Doppler phase of the row, turned back before the angle is read.
        const double w = (i - rows * 0.5) / rows * kDopplerPhaseSpan;
        const double cw = std::cos(w), sw = std::sin(w);
        const double turn = std::hypot(cw, sw);
        for (int c = kEdgeCols; c <= cols - 1 - kEdgeCols; ++c) {
            const size_t at = static_cast<size_t>(i) * static_cast<size_t>(cols) + static_cast<size_t>(c);
            const double v = d[at].re;
            if (!(v > 0.0)) continue;
            // Complex multiplication by cos(w) + j sin(w). Only the angle comes from this product;
            // the energy added is the cleaned value v.
            const double re = (x[at].re * cw - x[at].im * sw) / turn;
            const double im = (x[at].re * sw + x[at].im * cw) / turn;
            const double phase = std::fabs(re) > kPhaseFloor && std::fabs(im) > kPhaseFloor ? std::atan2(im, re) : 0.0;
            // Sine of the arrival angle, phase * wavelength / (2 pi * spacing). With a wavelength
            // of twice the spacing, a phase of pi / 2 gives 0.5, which is 30 degrees. The clamp
            // keeps asin from returning NaN when the ratio passes 1.
            const double sine = std::clamp(phase * mWaveLength * 0.5 / M_PI / kReceiverSpacing, -1.0, 1.0);
            AddToMap(std::asin(sine), c + firstColumn, v);
        }
    }
}

// Converts an angle and a range bin into a map cell, in units of bins. Cells at steep angles are
// accepted only close to the sensor, within kNearRange.
void CSingleObjectTrack::AddToMap(double angle, int column, double value) {
    const double nearColumns = kNearRange / mRangeResolution;
    if (!(std::fabs(angle) < kWideAngle || column < nearColumns)) return;
    const int boresight = mMapRows / 2;
    // Adding 0.5 before truncating rounds to the nearest bin. At angle 0, column 20 gives depth 20
    // - 2 = 18 and lateral 100 - 2 = 98.
    const int depth = TruncToInt(std::cos(angle) * column + 0.5) - mDepthOffset;
    const int lateral = TruncToInt(std::sin(angle) * column + boresight + 0.5) - mLateralOffset;
    // Also keeps the division by off below from dividing by zero.
    if (lateral != boresight) {
        const int off = lateral - boresight;
        const double distance = std::sqrt(static_cast<double>(depth) * depth + static_cast<double>(off) * off);
        // The ratio limit is about 0.346, or roughly 71 degrees off boresight, tested on the
        // shifted cell. With 30 cells sideways, a depth of 10 (0.333) is dropped and a depth of 11
        // (0.367) is kept.
        if (distance >= nearColumns &&
            static_cast<double>(depth) / std::abs(off) <= 0.95 / std::tan(kFieldOfView))
            return;
    }
    // Rows run opposite to the lateral axis: lateral 98 lands in row 101. Energy beyond the map is
    // gathered on its edge cells, and the mask is then read at the clamped cell.
    const int row = std::clamp(mMapRows - lateral - 1, 0, mMapRows - 1);
    const int col = std::clamp(depth, 0, mMapCols - 1);
    if (DetectMaskAt(row, col) == 0) return;
    CellsOf(mMap)[static_cast<size_t>(row) * static_cast<size_t>(mMapCols) + static_cast<size_t>(col)].re += value;
}

void CSingleObjectTrack::SmoothMap() {
    // Each window's cells are summed in row order, each filled cell adding itself to the windows
    // that hold it. Windows holding the same cells then get the same mean to the last bit (a
    // running sum would not), so a plateau's peak is its first cell, as the peak search means.
    const int rows = mMapRows, cols = mMapCols;
    const int before = kMapSmoothCells / 2, after = kMapSmoothCells - 1 - before;
    const tagComplex* map = CellsOf(mMap);
    tagComplex* out = CellsOf(mSmoothedMap);
    // These cells still hold an older map after the swap in LocatePeak, and the loop below only
    // adds.
    std::memset(static_cast<void*>(out), 0, sizeof(tagComplex) * static_cast<size_t>(mSmoothedMap.Size()));
    for (const int at : mFilledCells) {
        const int r = at / cols, c = at % cols;
        const double v = map[at].re;
        // Output rows i whose window i - before .. i + after holds row r.
        for (int i = std::max(0, r - after); i <= std::min(rows - 1, r + before); ++i) {
            tagComplex* row = out + static_cast<size_t>(i) * static_cast<size_t>(cols);
            for (int j = std::max(0, c - after); j <= std::min(cols - 1, c + before); ++j) row[j].re += v;
        }
    }
    for (int i = 0; i < rows; ++i) {
        // Counts only the window cells inside the map, so edges are not darkened: a corner divides
        // by 3 * 3 = 9, an inner cell by 25.
        const int windowRows = std::min(rows - 1, i + after) - std::max(0, i - before) + 1;
        tagComplex* row = out + static_cast<size_t>(i) * static_cast<size_t>(cols);
        for (int j = 0; j < cols; ++j) {
            const int windowCols = std::min(cols - 1, j + after) - std::max(0, j - before) + 1;
            if (row[j].re != 0.0) row[j].re /= windowRows * windowCols;
        }
    }
}

void CSingleObjectTrack::LocatePeak(double* row, double* column, double* value) {
    mSmoothedMap.Init(mMapRows, mMapCols);
    mScore.Init(mMapRows, mMapCols);
    tagComplex* map = CellsOf(mMap);
    const int cells = mMap.Size();
    // Most cells stay empty between reports, and log10(0 + 1) is 0.
    mFilledCells.clear();
    for (int i = 0; i < cells; ++i)
        if (map[i].re != 0.0) {
            // The logarithm keeps one strong cell from drowning the rest: 99999 becomes 5, while 9
            // becomes 1.
            map[i].re = std::log10(map[i].re + 1.0);
            mFilledCells.push_back(i);
        }
    SmoothMap();
    // The smoothed map takes the accumulator's place; the old cells become next report's scratch.
    std::swap(mMap.buffer, mSmoothedMap.buffer);
    // The swap exchanged the cells, so the pointer must be fetched again; the old one now points
    // into mSmoothedMap.
    map = CellsOf(mMap);

    tagComplex* score = CellsOf(mScore);
    const tagComplex* h[kMapHistoryCount];
    for (int k = 0; k < kMapHistoryCount; ++k) h[k] = CellsOf(mMapHistory[k]);
    // The present map weighs 2 and each of the four older ones 1, so a cell at 0.5 in all five
    // scores 3.0. A spot that persists beats a stronger one seen once.
    for (int i = 0; i < cells; ++i)
        score[i] = tagComplex{2.0 * map[i].re + h[0][i].re + h[1][i].re + h[2][i].re + h[3][i].re,
                              2.0 * map[i].im + h[0][i].im + h[1][i].im + h[2][i].im + h[3][i].im};

    double r = 0.0, c = 0.0, v = 0.0;
    // The window ends are half-open, hence the - 1. Column comes before row in the outputs.
    FindPeakCentroid(mScore, mWindowRowStart, mWindowRowEnd - 1, mWindowColStart, mWindowColEnd - 1, &c, &r, &v);
    if (v > mPeakThreshold) {
        // The filters advance only on a hit; after a miss the raw r and c are returned.
        r = mRowFilter.Update(r);
        c = mColFilter.Update(c);
        const int centreRow = TruncToInt(r + 0.5), centreCol = TruncToInt(c + 0.5);
        // A centre of 100 gives rows [94, 107), 13 in all, cut off at the map's edges.
        mWindowRowStart = std::max(0, centreRow - mWindowRows / 2);
        mWindowRowEnd = std::min(mMapRows, centreRow + mWindowRows / 2 + 1);
        mWindowColStart = std::max(0, centreCol - mWindowCols / 2);
        mWindowColEnd = std::min(mMapCols, centreCol + mWindowCols / 2 + 1);
    } else {
        // Each miss widens the window by 2 cells on every side, so a lost target can be found
        // elsewhere: [94, 107) becomes [92, 109) and covers all 200 rows after 47 misses.
        mWindowRowStart = std::max(0, mWindowRowStart - mWindowGrow);
        mWindowRowEnd = std::min(mMapRows, mWindowRowEnd + mWindowGrow);
        mWindowColStart = std::max(0, mWindowColStart - mWindowGrow);
        mWindowColEnd = std::min(mMapCols, mWindowColEnd + mWindowGrow);
    }

    // The oldest map's cells are reused for the newest: every history map keeps its own cells.
    for (int k = 0; k + 1 < kMapHistoryCount; ++k) std::swap(mMapHistory[k].buffer, mMapHistory[k + 1].buffer);
    // Stores the smoothed map, not the score, and only after scoring; otherwise the present map
    // would be counted as history too. Index 0 is the oldest, the last index the newest.
    std::memcpy(static_cast<void*>(CellsOf(mMapHistory[kMapHistoryCount - 1])), map,
                sizeof(tagComplex) * static_cast<size_t>(cells));

    if (row != nullptr) *row = r;
    if (column != nullptr) *column = c;
    if (value != nullptr) *value = v;
}

void CSingleObjectTrack::GetTrackInfo(double* x, double* y, double* range, double* angle, double* velocity) {
    double row = 0.0, column = 0.0, value = 0.0;
    LocatePeak(&row, &column, &value);
    double outRange = mRange;
    const double outVelocity = mVelocity;
    // A y of -1 stands for no position and is tested below as outY >= 0.
    double outX = 0.0, outY = -1.0, outAngle = 0.0;
    if (value > mPeakThreshold) {
        ShiftIn(mRecentValid, kRecentCount, 1.0);
        // Row 100 of 200 is the boresight: at 0.05 m per bin, row 120 is 1.0 m.
        ShiftIn(mRecentX, kRecentCount, (row - mMapRows * 0.5) * mRangeResolution);
        ShiftIn(mRecentY, kRecentCount, column * mRangeResolution);
        double valid = 0.0, sumX = 0.0, sumY = 0.0;
        for (int k = 0; k < kRecentCount; ++k) {
            valid += mRecentValid[k];
            sumX += mRecentX[k];
            sumY += mRecentY[k];
        }
        // A single miss shifts in a 0, so it takes four further hits in a row before a position is
        // reported again.
        if (static_cast<int>(std::trunc(valid)) == kRecentCount) {
            outX = sumX / kRecentCount;
            outY = sumY / kRecentCount;
            // Close to the origin the angle is mostly noise and x / y could be 0 / 0, so it is
            // reported as 0.
            outAngle = outY < kOriginZone && std::fabs(outX) < kOriginZone ? 0.0 : std::atan(outX / outY);
        }
    } else {
        ShiftIn(mRecentValid, kRecentCount, 0.0);
        ShiftIn(mRecentX, kRecentCount, 0.0);
        ShiftIn(mRecentY, kRecentCount, 0.0);
    }
    // The last chunk had no peak but the map still gives a position: x = 0.6 and y = 0.8 yield a
    // range of 1.0.
    if (outRange < 0.0 && outY >= 0.0) outRange = std::sqrt(outX * outX + outY * outY);
    if (!mResults.empty()) {
        // Brings the oldest entry to the back, where it is overwritten. Reports without a position
        // are recorded too, as zeros.
        std::rotate(mResults.begin(), mResults.begin() + 1, mResults.end());
        mResults.back() = outY >= 0.0 ? TrackResult{outX, outY, outAngle, outRange, outVelocity}
                                      : TrackResult{0.0, 0.0, 0.0, 0.0, 0.0};
    }
    // LocatePeak leaves its smoothed logarithmic map here; without clearing, the next chunks would
    // add raw energy on top of it.
    mMap.ZeroValue();
    if (x != nullptr) *x = outX;
    if (y != nullptr) *y = outY;
    if (range != nullptr) *range = outRange;
    if (angle != nullptr) *angle = outAngle;
    if (velocity != nullptr) *velocity = outVelocity;
}
