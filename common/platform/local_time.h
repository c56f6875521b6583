#pragma once
// Seconds since the epoch to local calendar fields (the TZ rules of the process).
#include <cstdint>

#include "common/platform/win_types.h"

void PlatformEpochToLocalTime(int64_t seconds, uint32_t nanoseconds, SYSTEMTIME* out);
