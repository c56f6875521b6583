/*
 * Smooths one value by blending each measurement into the estimate, weighted by how uncertain the
 * estimate still is.
 */
#include "dataprocess/algorithms/CKalmanFilter_internal.h"

namespace {
constexpr double kProcessNoise = 0.0001;
constexpr double kMeasurementNoise = 0.0005;
constexpr double kStartVariance = 1.0;
constexpr double kStartEstimate = 0.0001;
}  // namespace

CKalmanFilter::CKalmanFilter() : mQ(kProcessNoise), mR(kMeasurementNoise), mP(kStartVariance), mX(kStartEstimate) {}

CKalmanFilter::~CKalmanFilter() = default;

void CKalmanFilter::Reset() {
    mQ = kProcessNoise;
    mR = kMeasurementNoise;
    mP = kStartVariance;
    mX = kStartEstimate;
}

double CKalmanFilter::Update(double measurement) {
    // The first gain is 1 / 1.0005, so the estimate jumps almost onto the first measurement; mP
    // then falls to about 0.0006 and the next gain to 0.55.
    const double gain = mP / (mP + mR);
    mP = mP - gain * mP + mQ;
    mX = mX + gain * (measurement - mX);
    return mX;
}
