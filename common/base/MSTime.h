#pragma once
// The system's millisecond clock (32 bits, wraps: compare unsigned differences) and delays.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API uint32_t MS_GetTime();
// Waits the given milliseconds; 0 or a negative count returns at once. Always non-zero.
ZOLT_COMMON_API int MS_Sleep(int milliseconds);
// Spins until the milliseconds have passed; returns the elapsed ticks (nanoseconds).
ZOLT_COMMON_API uint64_t MS_BusyDelay(uint32_t milliseconds);
