/*
 * Checks a position filter whose six state values are x, y, their velocities and their
 * accelerations, while a measurement holds only x and y. Init fills the matrices and puts the
 * state on the first point; a later Update predicts one step of 0.128 and corrects it with the new
 * point. Expected values come from constants, hand arithmetic or the same equations run in numpy.
 * The matrices are complex although the filter is real, so some tests also require the imaginary
 * parts to stay zero.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "MatrixTestSupport.h"
#include "dataprocess/math/CKalmanPositionFilter_internal.h"
#include "python_reference.h"

namespace {
std::vector<double> Reals(const CComplexMat& m) {
    // Only the real parts are fetched, row by row, which is the order of the expected lists in the
    // tests.
    std::vector<double> out(static_cast<size_t>(m.Size()));
    m.FetchDataArray(out.data(), nullptr);
    return out;
}

bool AllImaginaryZero(const CComplexMat& m) {
    for (int k = 0; k < m.Size(); ++k)
        if (m.buffer.GetArray()[k].im != 0.0) return false;
    return true;
}
} // namespace

TEST(CKalmanPositionFilter, InitStartsAtTheMeasurement) {
    CKalmanPositionFilter filter;
    EXPECT_EQ(0, filter.mState.Size());
    filter.Init(1.0, 2.0);
    const std::vector<double> start = {1, 2, 0, 0, 0, 0};
    EXPECT_EQ(start, Reals(filter.mState));
    EXPECT_EQ(start, Reals(filter.mPredictedState));
    EXPECT_EQ(6, filter.mState.nRows);
    EXPECT_EQ(1, filter.mState.nCols);

    // h is half of dt squared: 0.5 * 0.128 * 0.128 = 0.008192. The first row thus reads x + dt *
    // velocity + h * acceleration.
    const double dt = 0.128, h = 0.008192;
    const std::vector<double> transition = {1, 0, dt, 0, h, 0, 0, 1, 0, dt, 0, h, 0, 0, 1, 0, dt, 0,
                                            0, 0, 0, 1, 0, dt, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(transition, Reals(filter.mTransition));
    EXPECT_EQ((std::vector<double>{1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}), Reals(filter.mMeasurement));
    EXPECT_EQ((std::vector<double>{0.05, 0, 0, 0.05}), Reals(filter.mMeasurementNoise));
    EXPECT_EQ(0.1, filter.mCovariance.GetOneValue(5, 5).re);
    EXPECT_EQ(0.0, filter.mCovariance.GetOneValue(5, 4).re);
    EXPECT_EQ(0.02, filter.mProcessNoise.GetOneValue(3, 3).re);
    EXPECT_TRUE(AllImaginaryZero(filter.mTransition));
    EXPECT_TRUE(AllImaginaryZero(filter.mCovariance));

    filter.mName.Format("kalman%d", 3);
    EXPECT_STREQ("kalman3", filter.mName.GetString());
}

TEST(CKalmanPositionFilter, OneStep) {
    CKalmanPositionFilter filter;
    filter.Init(0.0, 0.0);
    filter.Update(1.0, 0.0);
    // The predicted x variance is 0.1 * (1 + dt * dt + h * h) + 0.02 = 0.121645, so the gain is
    // 0.121645 / (0.121645 + 0.05) = 0.7087. The velocity gain is 0.1 * (dt + dt * h) / 0.171645 =
    // 0.075183.
    EXPECT_NEAR(0.70870129, filter.mState.GetOneValue(0, 0).re, 5e-9);
    EXPECT_NEAR(0.075183, filter.mState.GetOneValue(2, 0).re, 5e-7);
    EXPECT_EQ(0.0, filter.mState.GetOneValue(1, 0).re);
    EXPECT_EQ(0.0, filter.mState.GetOneValue(3, 0).re);
    EXPECT_TRUE(AllImaginaryZero(filter.mState));
    EXPECT_TRUE(AllImaginaryZero(filter.mCovariance));

    // Measuring where it stands keeps it there, at rest.
    CKalmanPositionFilter still;
    still.Init(2.5, -1.0);
    for (int k = 0; k < 5; ++k) still.Update(2.5, -1.0);
    EXPECT_EQ((std::vector<double>{2.5, -1.0, 0, 0, 0, 0}), Reals(still.mState));
}

TEST(CKalmanPositionFilter, UpdateBeforeInitStarts) {
    CKalmanPositionFilter filter;
    // Without a state, Update acts as Init: it takes the point unblended and sets up the
    // covariance that the second Update needs.
    filter.Update(3.0, 4.0);
    EXPECT_EQ((std::vector<double>{3, 4, 0, 0, 0, 0}), Reals(filter.mState));
    EXPECT_EQ(6, filter.mCovariance.nRows);
    filter.Update(3.0, 4.0);
    EXPECT_EQ(3.0, filter.mState.GetOneValue(0, 0).re);
}

TEST(CKalmanPositionFilter, AgreesWithNumpyOverARandomTrack) {
    std::mt19937 rng(3122);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> track;
    for (int k = 0; k < 40; ++k) {
        track.push_back(0.5 + 0.04 * k + noise(rng));
        track.push_back(2.0 - 0.001 * k * k + noise(rng));
    }
    const std::string code =
        "import numpy as np\n"
        "dt = 0.128\n"
        "h = 0.5 * dt * dt\n"
        "F = np.eye(6)\n"
        "F[0, 2] = F[1, 3] = F[2, 4] = F[3, 5] = dt\n"
        "F[0, 4] = F[1, 5] = h\n"
        "H = np.zeros((2, 6))\n"
        "H[0, 0] = H[1, 1] = 1\n"
        "P = 0.1 * np.eye(6)\n"
        "Q = 0.02 * np.eye(6)\n"
        "R = 0.05 * np.eye(2)\n"
        "t = np.array(" + PythonList(track.data(), static_cast<int>(track.size())) + ").reshape(-1, 2)\n"
        "X = np.array([t[0, 0], t[0, 1], 0, 0, 0, 0.0])\n"
        "for z in t[1:]:\n"
        "    Xp = F @ X\n"
        "    Pp = F @ P @ F.T + Q\n"
        "    S = H @ Pp @ H.T + R\n"
        "    K = Pp @ H.T @ np.linalg.inv(S)\n"
        "    X = Xp + K @ (z - H @ Xp)\n"
        "    P = (np.eye(6) - K @ H) @ Pp\n"
        "    print(*[repr(float(v)) for v in X])\n";
    const std::vector<double> expected = PythonNumbers(code);
    // The first of the 40 points only starts the filter, so 39 updates print six values each, and
    // update k begins at index (k - 1) * 6.
    ASSERT_EQ(39u * 6, expected.size());

    CKalmanPositionFilter filter;
    filter.Init(track[0], track[1]);
    for (int k = 1; k < 40; ++k) {
        filter.Update(track[2 * k], track[2 * k + 1]);
        const std::vector<double> state = Reals(filter.mState);
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(expected[(k - 1) * 6 + i], state[i], 1e-12 * std::max(1.0, std::fabs(expected[(k - 1) * 6 + i])))
                << "update " << k << ", state " << i;
    }
}

TEST(CKalmanPositionFilter, FollowsAConstantVelocityWithLessLag) {
    CKalmanPositionFilter filter;
    // The filter starts at rest while the target moves 0.1 per step, so the estimate trails at
    // first and catches up as its velocity builds. Slot 0 of lag stays unused.
    filter.Init(0.0, 0.0);
    std::vector<double> lag(11, 0.0);
    for (int k = 1; k <= 10; ++k) {
        filter.Update(0.1 * k, 0.0);
        lag[k] = 0.1 * k - filter.mState.GetOneValue(0, 0).re;
    }
    EXPECT_GT(lag[4], 0.0);
    EXPECT_LT(lag[10], lag[4]);
    EXPECT_GT(filter.mState.GetOneValue(2, 0).re, 0.0);
}
