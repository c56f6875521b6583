#pragma once
// Vector scans for packet headers and sync words in sensor streams: garbage and runs of tag
// bytes are passed over many positions a step instead of one test per byte. One scanner serves
// both: a sync word is a header whose every bit counts.
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// The first position p in [from, last] whose four bytes, read as a big-endian word w, have
// (w & mask) == value; last + 1 when none has. The bytes up to last + 3 must be readable.
ZOLT_DATAPROCESS_API uint64_t RadarStream_FindHeader(const unsigned char* data, uint64_t from, uint64_t last,
                                                     uint32_t mask, uint32_t value);

// The first position in [from, limit) where the patternBytes (at least 2) of pattern start, or
// -1. Reads data up to limit + patternBytes - 1 (exclusive).
ZOLT_DATAPROCESS_API int64_t RadarStream_FindPattern(const unsigned char* data, uint64_t from, uint64_t limit,
                                                     const unsigned char* pattern, uint32_t patternBytes);

// The first position in [from, end) whose byte is not value; end when all are.
ZOLT_DATAPROCESS_API uint64_t RadarStream_FindOtherByte(const unsigned char* data, uint64_t from, uint64_t end,
                                                        unsigned char value);

// Where a byte-by-byte header scan leaves off once no position up to last (the last one a
// whole packet fits at) starts a packet: past last when the byte there is the tag (tested and
// refused), else at the next tag after it, or length. Bytes from there wait for more data.
ZOLT_DATAPROCESS_API uint32_t RadarStream_LeaveOff(const unsigned char* data, uint32_t last, uint32_t length,
                                                   unsigned char tag);
