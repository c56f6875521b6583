#include "tests/support/TickWrap.h"

#include "common/base/MSTime.h"
#include "common/platform/process_wide/tick_count.h"

namespace zolt_test {

void KeepTickWrapAhead(uint32_t minAheadMs, uint32_t placeAheadMs) {
    constexpr uint32_t kFarthestMs = 60000;
    const uint32_t ahead = 0u - MS_GetTime();
    if (ahead >= minAheadMs && ahead <= kFarthestMs) return;
    PlatformSetTickOffsetMS(0);
    PlatformSetTickOffsetMS(0u - placeAheadMs - MS_GetTime());
}

}  // namespace zolt_test
