#pragma once
// The byte cache of a decoder that gathers records cut between blocks.
#include <cstdint>

#include "common/base/CBaseBuffer.h"

// Appends n bytes to the cache. When the cache cannot grow, its held bytes give way (they could
// only be joined to the next ones across a gap, and a record read across it would be wrong)
// and the new bytes are kept if they fit alone. False when bytes were dropped.
bool RadarDecoderCache_Append(CBaseBuffer* cache, const unsigned char* bytes, uint32_t n);
