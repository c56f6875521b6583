#pragma once
// The wrapping millisecond tick. Its offset is process-wide state, so it lives in ZOLT_Common
// alone and every library reads the tick through these exports.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// CLOCK_MONOTONIC in milliseconds, cut to 32 bits, shifted by the tick offset.
ZOLT_COMMON_API uint32_t PlatformTickCountMS();
// The offset starts as ZOLT_TICK_OFFSET_MS (read once at load); tests move it to place the wrap.
ZOLT_COMMON_API void PlatformSetTickOffsetMS(uint32_t offset);
