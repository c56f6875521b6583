#pragma once
// The detect-bound polygon a host sets through the exports for a process filter: kept until it
// is replaced or the filter destroyed (a stop does not drop it), read by the filter's start.
// A small lock of its own: the export runs on a host thread, the start on another.
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/platform/win_types.h"

class CRadarDetectBound {
public:
    // The count is always kept; the points (8 bytes each: forward, lateral cells) only when
    // there are 3 or more of them and points is not null.
    void Set(const void* points, int count);
    int GetCount();
    int GetPointCount();
    // The stored points (empty when fewer than 3 were kept), copied under the lock.
    std::vector<POINT> CopyPoints();
    // A copy of the points (empty when none are held); returns the stored count with them.
    int GetPoints(std::vector<POINT>* points);

private:
    CBaseLock mLock;
    std::vector<POINT> mPoints;
    int mCount = 0;
};

// The bound calls of the process filters that keep one (MOD, MPT, MTT), which their exported
// SetDetectBound functions reach.
class CRadarDetectBoundKeeper {
public:
    // Replaces the stored bound, taken at the next start and kept across stops.
    void SetDetectBound(const void* points, int count) { mBound.Set(points, count); }
    int GetDetectBoundCount() { return mBound.GetCount(); }
    int GetDetectBoundPointCount() { return mBound.GetPointCount(); }

protected:
    CRadarDetectBound mBound;
};
