#pragma once
// Lines about memory that could not be had on the data path, where one could come with every
// block: at most one a second per tick. Unsigned differences hold across the MS_GetTime wrap.
#include <atomic>
#include <cstdint>

// True when a line may be written now, and the tick is then taken; a tick of 0 has none yet.
bool RadarNoMemory_TraceAllowed(std::atomic<uint32_t>* lastTick);
