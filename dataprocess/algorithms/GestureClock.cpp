/*
 * Returns the time from a replaceable clock function, or from MS_GetTime while none is set.
 */
#include <atomic>

#include "common/base/MSTime.h"
#include "dataprocess/algorithms/gesture_clock_internal.h"

namespace {
std::atomic<GestureClock> gClock{nullptr};
}  // namespace

void SetGestureClock(GestureClock clock) { gClock.store(clock); }

uint32_t GestureGetTime() {
    // Loaded once, so the pointer tested is the pointer called.
    const GestureClock clock = gClock.load();
    return clock != nullptr ? clock() : MS_GetTime();
}
