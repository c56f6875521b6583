#pragma once
// The per-thread "last error" that Windows callers read after a failed call. Process-wide state:
// it lives in ZOLT_Common alone and every library reaches it through these exports.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API DWORD PlatformGetLastError();
ZOLT_COMMON_API void PlatformSetLastError(DWORD error);
