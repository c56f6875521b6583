#pragma once
// Projection of the range-Doppler peaks into the MPT filter's top-view range-angle map.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/math/CCalc8ChannelPhase_internal.h"
#include "dataprocess/math/CComplexMat.h"

// Lateral half width H of a map with forwardCells rows: ceil(sin 60 degrees x forwardCells).
int RangeAngleMapHalfWidth(int forwardCells);

// P is zeroed, then every peak (packed Doppler row g, range column k in 1/interpolationRate
// bins) takes the eight channels' cell X[0..7][g][k / rate] (a rate below 1 counts as 1), its
// angle from calc, and lands at forward cell (int)(cos a x k), lateral cell (int)(sin a x k),
// when that lies inside lateralMin < l < lateralMax - 1 (the map's -H and H + 1) and forward
// cell < forwardBound. A cell keeps the largest summed magnitude with its velocity
// (g - rows / 2) x velocityResolution. detectMask, when given, holds forwardBound rows of
// lateralMax - lateralMin bytes; a 0 blocks its cell. Peaks whose cell lies outside X, and map
// cells outside P, are skipped.
void BuildRangeAngleMap(CCalc8ChannelPhase& calc, CPtrCtrl* peaks, int interpolationRate, double velocityResolution,
                        const CComplexMat* X, int lateralMin, int lateralMax, int forwardBound,
                        const uint8_t* detectMask, CComplexMat& P);
