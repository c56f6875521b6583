#pragma once
// The "debugger output" sink: standard error while a debugger is attached (TracerPid in
// /proc/self/status) or ZOLT_DEBUG_OUTPUT=1 is set; nothing otherwise. One sink per process: it
// lives in ZOLT_Common alone and every library reaches it through these exports.
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API void OutputDebugStringA(const char* text);
// Exposed for tests: whether the sink currently writes.
ZOLT_COMMON_API bool DebugOutputIsActive();
