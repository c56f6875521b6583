/*
 * Shifts the process's millisecond tick through one shared platform offset so that its 32-bit wrap
 * falls a chosen time ahead.
 */
#include "tests/support/TickWrap.h"

#include "common/base/MSTime.h"
#include "common/platform/process_wide/tick_count.h"

namespace zolt_test {

namespace {
void PlaceTickBeforeWrap(uint32_t aheadMs) {
    // Cleared first so that the next line reckons from the real tick; an offset still in force
    // would be counted in.
    PlatformSetTickOffsetMS(0);
    PlatformSetTickOffsetMS(0u - aheadMs - MS_GetTime());
}
}  // namespace

void KeepTickWrapAhead(uint32_t minAheadMs, uint32_t placeAheadMs) {
    constexpr uint32_t kFarthestMs = 60000;
    const uint32_t ahead = 0u - MS_GetTime();
    if (ahead >= minAheadMs && ahead <= kFarthestMs) return;
    PlaceTickBeforeWrap(placeAheadMs);
}

ScopedTickOffset::~ScopedTickOffset() { PlatformSetTickOffsetMS(0); }

void ScopedTickOffset::Set(uint32_t offsetMs) { PlatformSetTickOffsetMS(offsetMs); }

void ScopedTickOffset::PlaceBeforeWrap(uint32_t aheadMs) { PlaceTickBeforeWrap(aheadMs); }

}  // namespace zolt_test
