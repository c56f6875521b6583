#pragma once
// One tracked target: its recent points on the map, a Kalman filter over their positions and a
// smoothed displacement per frame.
#include <cstdint>

#include "common/base/CPtrArrayCtrl.h"
#include "dataprocess/algorithms/LineTrackRecords.h"
#include "dataprocess/math/CKalmanPositionFilter_internal.h"

class CObjectLine {
public:
    CObjectLine(int64_t id, int maxPoints, int64_t lifetimeFrames);
    virtual ~CObjectLine();
    CObjectLine(const CObjectLine&) = delete;
    CObjectLine& operator=(const CObjectLine&) = delete;

    // Appends the point of a frame (the oldest falls out past mMaxPoints). Energy above the
    // threshold makes the frame the line's last strong one.
    void AddPoint(uint64_t frame, double energy, double threshold, int column, int row, double score);
    // 1 when both lines hold n points or more and their last n points, pairwise from the newest,
    // lie within one cell of each other.
    int IsSimilar(CObjectLine* other, int n);

    int GetPointCount() const { return mPoints.GetCount(); }
    // Index 0 is the oldest; null outside the points.
    tagLINE_POINT_INFO* GetPoint(int index);
    tagLINE_POINT_INFO* GetLastPoint();
    void DeleteAllPoints();

    int64_t mID;
    double mWeight;
    int64_t mLifetimeFrames;
    int mMaxPoints;
    int mActive;
    int64_t mLastStrongFrame;  // -1 before the first strong point
    CPtrArrayCtrl mPoints;     // tagLINE_POINT_INFO*, owned, oldest first
    CKalmanPositionFilter mFilter;
    double mVelocityX;  // cells per frame
    double mVelocityY;
};
