#pragma once
// The detect bound a host sets on a process filter through the exports: a copy of its polygon,
// kept until the next call replaces it (it outlives the filter's stops) and taken by the filter
// at each start. The host thread writes it while the filter may be starting: a small lock
// guards it.
#include <vector>

#include "common/base/CBaseLock.h"
#include "common/platform/win_types.h"

class CRadarDetectBound {
public:
    CRadarDetectBound();
    virtual ~CRadarDetectBound();
    CRadarDetectBound(const CRadarDetectBound&) = delete;
    CRadarDetectBound& operator=(const CRadarDetectBound&) = delete;

    // The count is always kept; a copy of the points (8 bytes each: two 32-bit ints) only when
    // there are 3 or more of them and they are given.
    void Set(const void* points, int count);
    int GetCount();
    // Points held (0, or the count when they were copied).
    int GetPointCount();
    // A copy of the points (empty when none are held); returns the stored count with them.
    int GetPoints(std::vector<POINT>* points);

private:
    CBaseLock mLock;
    std::vector<POINT> mPoints;
    int mCount;
};
