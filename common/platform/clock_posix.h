#pragma once
// Clocks: the wrapping millisecond tick, a microsecond monotonic clock and local wall time.
#include <cstdint>

#include "common/platform/win_types.h"

// CLOCK_MONOTONIC in milliseconds, cut to 32 bits, shifted by ZOLT_TICK_OFFSET_MS (read once)
// so that tests can place the wrap where they need it.
uint32_t PlatformTickCountMS();
// CLOCK_MONOTONIC in microseconds (not shifted, never wraps in practice).
uint64_t PlatformMonotonicUS();
void PlatformGetLocalTime(SYSTEMTIME* out);
