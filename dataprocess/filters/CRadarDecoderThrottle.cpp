#include "dataprocess/filters/CRadarDecoderThrottle.h"

#include "common/base/MSTime.h"

namespace {
constexpr uint32_t kThrottleMs = 1000;
}  // namespace

bool CRadarDecoderThrottle::Allow() {
    const uint32_t now = MS_GetTime();
    if (mLastTraceTick != 0 && static_cast<uint32_t>(now - mLastTraceTick) <= kThrottleMs) return false;
    // A tick that happens to read 0 must still hold the next line back.
    mLastTraceTick = now != 0 ? now : 1;
    return true;
}
