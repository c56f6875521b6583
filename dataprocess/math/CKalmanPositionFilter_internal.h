#pragma once
// Constant-acceleration Kalman filter of one target's position in the plane, one measured
// (x, y) per frame. The state [x, y, vx, vy, ax, ay] is a 6 x 1 matrix with zero imaginary parts.
#include "common/base/CBaseStringA.h"
#include "dataprocess/math/CComplexMat.h"

class CKalmanPositionFilter {
public:
    CKalmanPositionFilter();
    virtual ~CKalmanPositionFilter();

    // (Re)starts at the measured position with zero velocity and acceleration.
    void Init(double x, double y);
    // One predict-and-correct step; on a filter never started it starts it.
    void Update(double x, double y);

    CComplexMat mPredictedState;   // X-, 6 x 1
    CComplexMat mTransition;       // F, 6 x 6
    CComplexMat mCovariance;       // P, 6 x 6
    CComplexMat mMeasurement;      // H, 2 x 6
    CComplexMat mMeasurementNoise; // R, 2 x 2
    CComplexMat mProcessNoise;     // Q, 6 x 6
    CComplexMat mState;            // filtered X, 6 x 1: x and y in the real parts of cells 0 and 1
    // The owner's name for this filter ("kalman%d").
    CBaseStringA mName;
};
