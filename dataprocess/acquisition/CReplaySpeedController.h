#pragma once
// Paces replayed frames to a frame period. A data filter calls WaitNextFrame for every frame it
// completes; the host changes the period or restarts the schedule from its own thread, which
// cuts a wait in progress short.
#include <cstdint>

#include "common/base/CBaseEvent.h"
#include "common/base/CBaseLock.h"
#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CReplaySpeedController {
public:
    CReplaySpeedController();
    virtual ~CReplaySpeedController();
    CReplaySpeedController(const CReplaySpeedController&) = delete;
    CReplaySpeedController& operator=(const CReplaySpeedController&) = delete;

    // Nothing outside file replay. Waits until the frame is due; a replay that fell behind
    // restarts its schedule instead of bursting.
    void WaitNextFrame();
    // Microseconds per frame. A negative or non-finite period paces nothing.
    void SetReplayFrameSpeed(double periodUs);
    void ResetReplaySpeedCtrl();
    // Ends a wait in progress at once, and every later one until Rearm (a data filter's
    // PrepareStop: the decoder may reach the pacer only after it, and must not wait a frame
    // there while the stop joins its thread).
    void Wake();
    // Paces again after a Wake (a data filter's Start).
    void Rearm();

private:
    CBaseLock mLock;
    double mFramePeriodUs;
    int mFrameCount;
    uint32_t mScheduleStart;
    double mCarryMs;
    bool mWoken;
    CBaseEvent mEvent;
};
