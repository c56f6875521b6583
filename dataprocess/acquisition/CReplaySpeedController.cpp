#include "dataprocess/acquisition/CReplaySpeedController.h"

#include <cmath>

#include "common/base/MSTime.h"
#include "dataprocess/parameter/RadarParameter.h"

namespace {
constexpr double kMinDueMs = 16.0;
constexpr double kMinAheadMs = 15.0;
// Below CBaseEvent's "no limit" value.
constexpr double kMaxWaitMs = 4294967294.0;

// Milliseconds as a tick count: negative gives 0, beyond 32 bits saturates.
uint32_t SaturateMs(double ms) {
    if (!(ms > 0.0)) return 0;
    if (ms >= kMaxWaitMs) return static_cast<uint32_t>(kMaxWaitMs);
    return static_cast<uint32_t>(ms);
}
}  // namespace

CReplaySpeedController::CReplaySpeedController()
    : mFramePeriodUs(0.0), mFrameCount(0), mScheduleStart(MS_GetTime()), mCarryMs(0.0), mWoken(false), mEvent(nullptr, 0) {}

CReplaySpeedController::~CReplaySpeedController() = default;

void CReplaySpeedController::WaitNextFrame() {
    if (gRadarParameter.fileReplayMode == 0) return;
    double aheadMs;
    uint32_t start;
    {
        CAutoBaseLock guard(&mLock);
        // Tested under the lock that Wake takes: a Wake before this point cannot be lost to the
        // Reset below.
        if (mWoken) return;
        if (!std::isfinite(mFramePeriodUs) || mFramePeriodUs < 0.0) return;
        ++mFrameCount;
        const double dueMs = mFramePeriodUs / 1000.0 * mFrameCount + mCarryMs;
        if (dueMs < kMinDueMs) return;
        const uint32_t now = MS_GetTime();
        const uint32_t elapsed = now - mScheduleStart;
        if (elapsed > SaturateMs(dueMs)) {
            mCarryMs = 0.0;
            mFrameCount = 0;
            mScheduleStart = now;
            return;
        }
        aheadMs = dueMs - elapsed;
        if (aheadMs <= kMinAheadMs) return;
        start = mScheduleStart;
        mEvent.Reset();
    }
    mEvent.Wait(static_cast<uint64_t>(SaturateMs(aheadMs)));
    CAutoBaseLock guard(&mLock);
    // Reset or re-timed during the wait: the new schedule holds.
    if (mFrameCount == 0 || mScheduleStart != start) return;
    const uint32_t now = MS_GetTime();
    // What is still owed (or was overslept) from the frame just paced.
    const double dueMs = mFramePeriodUs / 1000.0 * mFrameCount + mCarryMs;
    mCarryMs = dueMs - static_cast<double>(static_cast<uint32_t>(now - mScheduleStart));
    mScheduleStart = now;
    mFrameCount = 0;
}

void CReplaySpeedController::SetReplayFrameSpeed(double periodUs) {
    {
        CAutoBaseLock guard(&mLock);
        mFramePeriodUs = periodUs;
        mCarryMs = 0.0;
        mScheduleStart = MS_GetTime();
        mFrameCount = 0;
    }
    mEvent.Set();
}

void CReplaySpeedController::ResetReplaySpeedCtrl() {
    {
        CAutoBaseLock guard(&mLock);
        mFrameCount = 0;
        mCarryMs = 0.0;
        mScheduleStart = MS_GetTime();
    }
    mEvent.Set();
}

void CReplaySpeedController::Wake() {
    {
        CAutoBaseLock guard(&mLock);
        mWoken = true;
    }
    mEvent.Set();
}

void CReplaySpeedController::Rearm() {
    CAutoBaseLock guard(&mLock);
    mWoken = false;
}
