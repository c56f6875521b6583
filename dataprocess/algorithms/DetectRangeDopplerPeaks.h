#pragma once
// The range-Doppler peak search of the MPT filter: CA-CFAR detections of the mean magnitude map
// inside the range gate, optionally refined to 1/L of a range bin, at most five per range column.
#include "common/base/CPtrCtrl.h"
#include "dataprocess/math/CComplexMat.h"

// map: Doppler rows x range columns (real parts). peaks is emptied, then receives packed cells
// (MptPackedCell.h: Doppler row, range column in 1/interpolationRate bins), range columns in
// increasing order, each column's strongest first. An interpolation rate below 1 counts as 1; a
// refined column that does not fit 32 bits drops its peak.
void DetectRangeDopplerPeaks(const CComplexMat& map, int rangeGateMin, int rangeGateMax, int interpolationRate,
                             double threshold, CPtrCtrl* peaks);
