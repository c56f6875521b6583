#pragma once
// Scalar Kalman filter of a value modelled as constant (a random walk): the single-object
// tracker smooths the peak row and the peak column of its map with one each.
class CKalmanFilter {
public:
    CKalmanFilter();
    virtual ~CKalmanFilter();

    // Back to the starting noise, variance and estimate.
    void Reset();
    // One measurement; returns the new estimate.
    double Update(double measurement);

    double mQ;  // process noise
    double mR;  // measurement noise
    double mP;  // estimate variance
    double mX;  // estimate
};
