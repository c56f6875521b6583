/*
 * Holds one polygon and its count behind a lock, so that a reader gets the points and the count of
 * one Set call and not a mix of two.
 */
#include "dataprocess/processing/CRadarDetectBound.h"

#include <cstring>

void CRadarDetectBound::Set(const void* points, int count) {
    CAutoBaseLock guard(&mLock);
    // Cleared first, so a refused set leaves no old polygon: Set(p, 2) gives GetCount() 2 and
    // GetPointCount() 0.
    mPoints.clear();
    mCount = count;
    // Null points with a count of 3 or more store none: there is nothing to copy.
    if (count >= 3 && points != nullptr) {
        mPoints.resize(static_cast<size_t>(count));
        std::memcpy(mPoints.data(), points, sizeof(POINT) * static_cast<size_t>(count));
    }
}

int CRadarDetectBound::GetCount() {
    CAutoBaseLock guard(&mLock);
    return mCount;
}

int CRadarDetectBound::GetPointCount() {
    CAutoBaseLock guard(&mLock);
    return static_cast<int>(mPoints.size());
}

std::vector<POINT> CRadarDetectBound::CopyPoints() {
    CAutoBaseLock guard(&mLock);
    return mPoints;
}

int CRadarDetectBound::GetPoints(std::vector<POINT>* points) {
    CAutoBaseLock guard(&mLock);
    if (points != nullptr) *points = mPoints;
    return mCount;
}
