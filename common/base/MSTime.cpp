#include "common/base/MSTime.h"

#include "common/platform/clock_posix.h"
#include "common/platform/process_wide/tick_count.h"

uint32_t MS_GetTime() { return PlatformTickCountMS(); }

int MS_Sleep(int milliseconds) {
    if (milliseconds > 0) PlatformSleepMS(static_cast<uint32_t>(milliseconds));
    return 1;
}

uint64_t MS_BusyDelay(uint32_t milliseconds) {
    // The counter runs at 10^9 ticks a second; the elapsed time is reckoned in single
    // precision, as the counter arithmetic of the original does.
    const float frequency = 1e9f;
    const float wanted = static_cast<float>(milliseconds);
    const uint64_t start = PlatformMonotonicRawNS();
    for (;;) {
        const uint64_t ticks = PlatformMonotonicRawNS() - start;
        double elapsed = static_cast<float>(ticks) / frequency * 1000.0;
        if (!(elapsed < wanted)) return ticks;
    }
}
