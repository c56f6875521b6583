#include "dataprocess/acquisition/RadarTraceThrottle_internal.h"

#include "common/base/MSTime.h"

namespace {
constexpr uint32_t kTraceIntervalMs = 1000;
}  // namespace

bool RadarTraceThrottle_Allow(std::atomic<uint32_t>* lastTick) {
    const uint32_t now = MS_GetTime();
    uint32_t last = lastTick->load();
    if (last != 0 && now - last <= kTraceIntervalMs) return false;
    // A tick that happens to read 0 must still hold the next line back.
    return lastTick->compare_exchange_strong(last, now != 0 ? now : 1);
}
