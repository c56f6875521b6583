#pragma once
// Diagnostic lines that could come with every block: at most one a second per tick. The tick
// may be shared by several threads (a process-wide line); unsigned differences hold across the
// MS_GetTime wrap.
#include <atomic>
#include <cstdint>

// True when a line may be written now, and the tick is then taken; a tick of 0 has none yet.
bool RadarTraceThrottle_Allow(std::atomic<uint32_t>* lastTick);
