/*
 * Keeps one code per thread, 0 until that thread sets one.
 */
#include "common/platform/process_wide/last_error.h"

namespace {
thread_local DWORD tLastError = 0;
}

DWORD PlatformGetLastError() { return tLastError; }
void PlatformSetLastError(DWORD error) { tLastError = error; }
