/*
 * Keeps the bounded point history of one tracked line. AddPoint feeds each position to the Kalman
 * filter, stores measured, filtered and predicted positions together, then updates the smoothed
 * velocity and the activity flag and trims the oldest points. IsSimilar compares the newest points
 * of two lines.
 */
#include "dataprocess/algorithms/CObjectLine_internal.h"

#include <algorithm>
#include <cstdlib>

namespace {
double StateCell(const CComplexMat& state, int index) {
    return state.nRows > index && state.nCols > 0 ? state.GetOneValue(index, 0).re : 0.0;
}
}  // namespace

CObjectLine::CObjectLine(int64_t id, int maxPoints, int64_t lifetimeFrames)
    : mID(id),
      mWeight(0.0),
      mLifetimeFrames(lifetimeFrames),
      mMaxPoints(maxPoints),
      mActive(0),
      mLastStrongFrame(-1),
      mVelocityX(0.0),
      mVelocityY(0.0) {}

CObjectLine::~CObjectLine() { DeleteAllPoints(); }

tagLINE_POINT_INFO* CObjectLine::GetPoint(int index) {
    if (index < 0 || index >= mPoints.GetCount()) return nullptr;
    return static_cast<tagLINE_POINT_INFO*>(const_cast<void*>(mPoints.GetAt(index)));
}

tagLINE_POINT_INFO* CObjectLine::GetLastPoint() { return GetPoint(mPoints.GetCount() - 1); }

void CObjectLine::DeleteAllPoints() {
    for (int i = 0; i < mPoints.GetCount(); ++i) delete GetPoint(i);
    mPoints.DeleteAll();
}

void CObjectLine::AddPoint(uint64_t frame, double energy, double threshold, int column, int row, double score) {
    // Taken before the new point is appended, so it is the previous point; the velocity step below
    // needs it, and trimming at the end may delete it.
    tagLINE_POINT_INFO* last = GetLastPoint();
    if (last == nullptr)
        mFilter.Init(column, row);
    else
        mFilter.Update(column, row);

    auto* point = new tagLINE_POINT_INFO;
    point->frame = frame;
    point->score = score;
    point->energy = energy;
    point->column = column;
    point->row = row;
    point->filteredColumn = StateCell(mFilter.mState, 0);
    point->filteredRow = StateCell(mFilter.mState, 1);
    // Uses the velocity from before this point, because the update comes further down.
    point->predictedColumn = column + mVelocityX;
    point->predictedRow = row + mVelocityY;

    // A point after a long gap says nothing about the motion: the velocity starts again.
    if (last != nullptr && frame < last->frame + static_cast<uint64_t>(mMaxPoints)) {
        // An exponential average with weight 1/32: from velocity 0, a step of 4 columns gives
        // 0.125, and a second such step about 0.246.
        mVelocityX = (31 * mVelocityX + (column - last->column)) * 0.03125;
        mVelocityY = (31 * mVelocityY + (row - last->row)) * 0.03125;
    } else {
        mVelocityX = 0.0;
        mVelocityY = 0.0;
    }

    if (energy > threshold) mLastStrongFrame = static_cast<int64_t>(frame);
    // The -1 test must come first, as the cast would turn -1 into a huge unsigned value. With 10
    // points and a last strong frame of 100, frames 100 to 109 set the flag.
    if (mLastStrongFrame != -1 && frame < static_cast<uint64_t>(mLastStrongFrame) + static_cast<uint64_t>(mMaxPoints))
        mActive = 1;

    mPoints.AddData(point);
    // A line keeps at least its newest point, whatever the history length was set to.
    while (mPoints.GetCount() > std::max(1, mMaxPoints)) delete static_cast<tagLINE_POINT_INFO*>(
        const_cast<void*>(mPoints.DeleteHead()));
}

int CObjectLine::IsSimilar(CObjectLine* other, int n) {
    if (other == nullptr || n < 0 || GetPointCount() < n || other->GetPointCount() < n) return 0;
    for (int k = 1; k <= n; ++k) {
        const tagLINE_POINT_INFO* a = GetPoint(GetPointCount() - k);
        const tagLINE_POINT_INFO* b = other->GetPoint(other->GetPointCount() - k);
        if (std::abs(a->column - b->column) > 1 || std::abs(a->row - b->row) > 1) return 0;
    }
    return 1;
}
