/*
 * Classifies hand movements from a sliding window of positions and sends a result to the gesture
 * listeners. Add pushes a sample to the front of the window, derives its speed from the sample
 * before, and lets Classify compare the newest entry with the oldest. mSampleCount tells how much
 * of the window is valid: Classify finds nothing until it reaches the window length, and a found
 * gesture sets it back to 0. The window length is the size of mHistory, which Reset fixes.
 */
#include "dataprocess/processing/CGestureRecognize.h"

#include <algorithm>
#include <cmath>

#include "common/base/DbgOutput.h"
#include "dataprocess/algorithms/gesture_clock_internal.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
const int kMinWindow = 2;  // the spread and the mean speed divide by L - 1
const uint32_t kMaxWindowMs = 1000;

struct Position {
    double x;  // lateral
    double y;  // forward
};

// The direction is pi/2 minus the boresight angle, so cosine gives the lateral part. An object
// straight ahead at 1 m has direction pi/2 and lands at x = 0, y = 1.
Position PositionOf(const tagGESTURE_HISTORY_ENTRY& e) {
    return {e.range * std::cos(e.direction), e.range * std::sin(e.direction)};
}
}  // namespace

CGestureRecognize::CGestureRecognize() : mSampleCount(0), mMissCount(0) {
    Reset(gRadarParameter.gestureInfo.moveWinLen);
}

CGestureRecognize::~CGestureRecognize() = default;

// Listeners stay registered. A length of 0 or less still gives a window of 2 entries, so
// mHistory[1] exists and the divisions by length - 1 hold.
void CGestureRecognize::Reset(int moveWinLen) {
    mSampleCount = 0;
    mMissCount = 0;
    mHistory.assign(static_cast<size_t>(std::max(kMinWindow, moveWinLen)), tagGESTURE_HISTORY_ENTRY{0, 0, 0, 0});
    mCombiner.Clear();
}

void CGestureRecognize::AddListener(IRadarGestureRecognizeListener* listener, uint64_t user) {
    mListeners.AddListener(listener, user);
}

void CGestureRecognize::DelListener(IRadarGestureRecognizeListener* listener) { mListeners.DelListener(listener); }

void CGestureRecognize::DelAllListener() { mListeners.DelAllListener(); }

int CGestureRecognize::GetListenerCount() { return mListeners.GetCount(); }

void CGestureRecognize::Add(uint64_t frame, double range, double angle) {
    if (mListeners.GetCount() == 0) return;
    const int length = WindowLength();
    // Written as a negation so that a NaN range counts as a miss too.
    if (!(range > 0)) {
        // Short dropouts keep the window: with a length of 10, nine misses in a row change nothing
        // and the tenth discards the samples.
        if (++mMissCount >= length) mSampleCount = 0;
        mListeners.Dispatch<IRadarGestureRecognizeListener>([](IRadarGestureRecognizeListener* l, uint64_t user) {
            l->OnRadarGestureRecognizeResult(0, 0, 0.0, -1.0, 0.0, 0.0, user);
        });
        return;
    }

    // Shifts every entry one place back: a, b, c becomes c, a, b, and the oldest, now in front, is
    // overwritten.
    std::rotate(mHistory.rbegin(), mHistory.rbegin() + 1, mHistory.rend());
    tagGESTURE_HISTORY_ENTRY& newest = mHistory[0];
    newest = tagGESTURE_HISTORY_ENTRY{GestureGetTime(), range, M_PI / 2 - angle, 0.0};
    double lateralVelocity = 0.0, forwardVelocity = 0.0;
    const uint32_t dt = newest.time - mHistory[1].time;
    // Two samples within one tick tell no velocity: 0 rather than a division by zero.
    if (mSampleCount >= 2 && dt > 0) {
        const Position p0 = PositionOf(newest), p1 = PositionOf(mHistory[1]);
        const double dx = p0.x - p1.x, dy = p0.y - p1.y;
        newest.speed = std::sqrt(dx * dx + dy * dy) * 1000 / dt;
        lateralVelocity = dx * 1000 / dt;
        forwardVelocity = dy * 1000 / dt;
    }
    mMissCount = 0;
    if (mSampleCount < length) ++mSampleCount;

    const int gesture = Classify(frame);
    if (gesture != 0) mSampleCount = 0;  // the next gesture needs a whole new window
    const int combined = mCombiner.CombineGesture(gesture);
    mListeners.Dispatch<IRadarGestureRecognizeListener>([&](IRadarGestureRecognizeListener* l, uint64_t user) {
        l->OnRadarGestureRecognizeResult(gesture, combined, angle, range, lateralVelocity, forwardVelocity, user);
    });
}

int CGestureRecognize::Classify(uint64_t frame) {
    const int length = WindowLength();
    const tagGESTURE_HISTORY_ENTRY& newest = mHistory[0];
    const tagGESTURE_HISTORY_ENTRY& oldest = mHistory[length - 1];
    // Unsigned difference: right when the tick count wraps inside the window.
    if (mSampleCount < length || static_cast<uint32_t>(newest.time - oldest.time) > kMaxWindowMs) return 0;

    const Position pNew = PositionOf(newest), pOld = PositionOf(oldest);
    const double xMove = pNew.x - pOld.x, yMove = pNew.y - pOld.y;
    // In degrees, while spread below stays in radians; the limits further down follow those units.
    const double turn = (newest.direction - oldest.direction) * 180 / M_PI;

    double meanDirection = 0.0;
    for (const tagGESTURE_HISTORY_ENTRY& e : mHistory) meanDirection += e.direction;
    meanDirection /= length;
    double squares = 0.0;
    for (const tagGESTURE_HISTORY_ENTRY& e : mHistory) squares += (e.direction - meanDirection) * (e.direction - meanDirection);
    const double spread = std::sqrt(squares / (length - 1));

    // Takes entries 1 to length - 1, which is why the divisor is length - 1; the newest speed is
    // left out.
    double meanSpeed = 0.0;
    for (int i = 1; i < length; ++i) meanSpeed += mHistory[i].speed;
    meanSpeed /= length - 1;

    DbgOutputA(DBG_LEVEL_INFO,
               "uFrameIndex:%llu, X Move Distance = %.3f, Y Move Distance = %.3f, Speed = %.3f, Angle = %.3f, std "
               "angle = %.3f\r\n",
               static_cast<unsigned long long>(frame), xMove, yMove, meanSpeed, turn, spread);

    int steady = 0;
    for (int i = 1; i < length; ++i) {
        const double s = mHistory[i].speed;
        // Speeds are square roots and so not negative. With a mean of 0 the second test asks for s
        // above and below 0 at once, so no entry counts as steady.
        if (meanSpeed > 0 ? (s > 0 && s < 2 * meanSpeed) : (s > 2 * meanSpeed && s < 0)) ++steady;
    }
    // Integer division: a window of 5 has 4 speeds to test and needs 2 steady ones.
    const bool steadyEnough = steady >= length / 2;
    const double absX = std::fabs(xMove), absY = std::fabs(yMove);

    if (absX > 0.3 && absX < 0.8 && absY < 0.3 && absX > 2 * absY && steadyEnough) {
        // A negative horizontal scale swaps the two sideways codes; a scale of 0 does not.
        const bool mirrored = gRadarParameter.calibrationInfo.horzAngleScale < -1e-16;
        if (turn > 45) return mirrored ? 2 : 1;
        if (turn < -45) return mirrored ? 1 : 2;
    }
    // A move of 0.05 m sideways and 0.2 m forward passes the distance tests, since 0.2 exceeds 1.5
    // * 0.05. A shrinking forward distance gives 4, a growing one 3.
    if (absX < 0.2 && absY > 0.15 && absY > 1.5 * absX && std::fabs(turn) < 20 &&
        std::fabs(meanSpeed) > gRadarParameter.gestureInfo.UD_SpeedMin && spread < 0.2 && steadyEnough)
        return yMove < 0 ? 4 : 3;
    return 0;
}
