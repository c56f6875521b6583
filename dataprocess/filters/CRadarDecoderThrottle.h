#pragma once
// One throttled diagnostic line per second per decoder. The tick compares in unsigned 32-bit
// arithmetic, so it holds across the wrap of MS_GetTime; tick 0 means "trace the next one".
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

class ZOLT_DATAPROCESS_API CRadarDecoderThrottle {
public:
    // True when a throttled line may be written now; the tick is then taken.
    bool Allow();
    // The next throttled line is written (a frame completed, a start, a reset).
    void Clear() { mLastTraceTick = 0; }
    uint32_t GetLastTraceTick() const { return mLastTraceTick; }

private:
    uint32_t mLastTraceTick = 0;
};
