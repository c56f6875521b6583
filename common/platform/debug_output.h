#pragma once
// The "debugger output" sink: standard error while a debugger is attached (TracerPid in
// /proc/self/status) or ZOLT_DEBUG_OUTPUT=1 is set; nothing otherwise.
#include <cstddef>

void OutputDebugStringA(const char* text);
// Exposed for tests: whether the sink currently writes.
bool DebugOutputIsActive();
