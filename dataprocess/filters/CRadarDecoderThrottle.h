#pragma once
// One throttled diagnostic line per second per decoder. The tick compares in unsigned 32-bit
// arithmetic, so it holds across the wrap of MS_GetTime; tick 0 means "trace the next one".
#include <atomic>
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDecoderThrottle {
public:
    // True when a throttled line may be written now; the tick is then taken.
    bool Allow();
    // The next throttled line is written (a frame completed, a start, a reset).
    void Clear() { mLastTraceTick = 0; }
    uint32_t GetLastTraceTick() const { return mLastTraceTick.load(); }

private:
    std::atomic<uint32_t> mLastTraceTick{0};
};

// At most one throttled line per parse call, for at most one clock read: a run of false
// headers met in one call is traced as one line and costs no clock read per byte.
class CRadarDecoderThrottleGate {
public:
    explicit CRadarDecoderThrottleGate(CRadarDecoderThrottle* throttle) : mThrottle(throttle) {}
    bool operator()() {
        if (mAsked) return false;
        mAsked = true;
        return mThrottle->Allow();
    }

private:
    CRadarDecoderThrottle* mThrottle;
    bool mAsked = false;
};
