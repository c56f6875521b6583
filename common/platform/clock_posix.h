#pragma once
// Clocks: monotonic time, local wall time and the millisecond sleep. The wrapping millisecond
// tick is process_wide/tick_count.h.
#include <cstdint>

#include "common/platform/win_types.h"

// CLOCK_MONOTONIC in microseconds (not shifted, never wraps in practice).
uint64_t PlatformMonotonicUS();
// CLOCK_MONOTONIC_RAW in nanoseconds: not slewed by time adjustment, for short busy waits.
uint64_t PlatformMonotonicRawNS();
void PlatformGetLocalTime(SYSTEMTIME* out);
// Sleeps until milliseconds have passed on the monotonic clock; signals do not cut it short.
void PlatformSleepMS(uint32_t milliseconds);
