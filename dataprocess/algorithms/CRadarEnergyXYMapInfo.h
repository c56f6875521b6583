#pragma once
// Top-view energy accumulator: each frame's XY map is decayed into a running map, scaled and
// smoothed, and a slowly learned background is taken off, leaving what moves.
#include "dataprocess/math/CComplexMat.h"

class CRadarEnergyXYMapInfo {
public:
    CRadarEnergyXYMapInfo();
    virtual ~CRadarEnergyXYMapInfo();
    CRadarEnergyXYMapInfo(const CRadarEnergyXYMapInfo&) = delete;
    CRadarEnergyXYMapInfo& operator=(const CRadarEnergyXYMapInfo&) = delete;

    // With a width above 0: the four maps again W x 2W, all zero.
    void Reset();
    // One frame (real parts of a W x 2W map), smoothing window S x S. maximum and minimum are
    // widened to the extremes of the background-free map; a map of another shape changes nothing.
    void Update(const CComplexMat& xy, int smoothSize, double* maximum, double* minimum);
    void Free();

    int mWidth;
    CComplexMat mCurrent;
    CComplexMat mDecayed;
    CComplexMat mScratch;
    CComplexMat mBackground;
    int mAverageCount;  // frames over which the background averages; below 1 counts as 1
};
