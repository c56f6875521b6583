#pragma once
// The per-thread "last error" that Windows callers read after a failed call.
#include "common/platform/win_types.h"

DWORD PlatformGetLastError();
void PlatformSetLastError(DWORD error);
