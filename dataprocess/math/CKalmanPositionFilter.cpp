/*
 * Tracks a position by predicting it one frame ahead and pulling the prediction towards each new
 * measurement. Init builds the constant matrices and the first state; Update reuses them and
 * carries only the state and its covariance from frame to frame. An Update that finds no six-row
 * state or transition hands its measurement to Init instead. The control vector is zero in both,
 * so adding it changes no value.
 */
#include "dataprocess/math/CKalmanPositionFilter_internal.h"

namespace {
constexpr double kFramePeriod = 0.128; // seconds
constexpr double kInitialCovariance = 0.1;
constexpr double kProcessNoise = 0.02;
constexpr double kMeasurementNoise = 0.05;

CComplexMat ScaledIdentity(int n, double scale) {
    CComplexMat m(n, n, 1, 0.0, 0.0);
    for (int i = 0; i < n; ++i) m.SetOneValue(i, i, scale, 0.0);
    return m;
}

CComplexMat Vector(double a, double b, int rows) {
    CComplexMat v(rows, 1, 1, 0.0, 0.0);
    v.SetOneValue(0, 0, a, 0.0);
    v.SetOneValue(1, 0, b, 0.0);
    return v;
}

// Position, velocity and acceleration over one frame period.
CComplexMat Transition() {
    const double dt = kFramePeriod, h = 0.5 * dt * dt;
    CComplexMat f = ScaledIdentity(6, 1.0);
    // Each quantity gains dt times its derivative, two cells further on; the two lines below add
    // the acceleration's share of the position. With dt = 0.128, x becomes x + 0.128 vx + 0.008192
    // ax.
    for (int i = 0; i < 4; ++i) f.SetOneValue(i, i + 2, dt, 0.0);
    f.SetOneValue(0, 4, h, 0.0);
    f.SetOneValue(1, 5, h, 0.0);
    return f;
}

CComplexMat Measurement() {
    CComplexMat h(2, 6, 1, 0.0, 0.0);
    h.SetOneValue(0, 0, 1.0, 0.0);
    h.SetOneValue(1, 1, 1.0, 0.0);
    return h;
}
} // namespace

CKalmanPositionFilter::CKalmanPositionFilter() = default;

CKalmanPositionFilter::~CKalmanPositionFilter() = default;

void CKalmanPositionFilter::Init(double x, double y) {
    const CComplexMat state = Vector(x, y, 6);
    const CComplexMat control(6, 1, 1, 0.0, 0.0);
    mTransition = Transition();
    mPredictedState = mTransition.CrossMul(state) + control;
    mCovariance = ScaledIdentity(6, kInitialCovariance);
    mMeasurement = Measurement();
    mMeasurementNoise = ScaledIdentity(2, kMeasurementNoise);
    mProcessNoise = ScaledIdentity(6, kProcessNoise);
    mState = state;
}

void CKalmanPositionFilter::Update(double x, double y) {
    if (mState.nRows != 6 || mTransition.nRows != 6) {
        Init(x, y);
        return;
    }
    const CComplexMat& f = mTransition;
    const CComplexMat& h = mMeasurement;
    const CComplexMat control(6, 1, 1, 0.0, 0.0);

    const CComplexMat predicted = f.CrossMul(mState) + control;
    const CComplexMat predictedCovariance = f.CrossMul(mCovariance).CrossMul(f.Trans()) + mProcessNoise;
    const CComplexMat innovation = Vector(x, y, 2) - h.CrossMul(predicted);
    CComplexMat innovationCovariance = h.CrossMul(predictedCovariance).CrossMul(h.Trans()) + mMeasurementNoise;
    // The gain weighs the prediction's uncertainty against the measurement's. On the first update
    // after Init the x variance is about 0.1216 and the noise 0.05, so x moves about 0.709 of the
    // way to the measurement.
    const CComplexMat gain = predictedCovariance.CrossMul(h.Trans()).CrossMul(innovationCovariance.InvR());

    mPredictedState = predicted;
    mState = predicted + gain.CrossMul(innovation);
    mCovariance = (ScaledIdentity(6, 1.0) - gain.CrossMul(h)).CrossMul(predictedCovariance);
}
