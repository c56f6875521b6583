#pragma once
// Finding sync words in sensor streams. Data bytes repeat a sync word's first byte often (a
// small negative sample starts or ends with 0xFF), so candidates are its first two bytes,
// compared 16 positions at a time.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// The first position in [from, limit) where the patternBytes (at least 2) of pattern start, or
// -1. Reads data up to limit + patternBytes - 1 (exclusive).
ZOLT_DATAPROCESS_API int64_t RadarStream_FindPattern(const unsigned char* data, uint64_t from, uint64_t limit,
                                                     const unsigned char* pattern, uint32_t patternBytes);
