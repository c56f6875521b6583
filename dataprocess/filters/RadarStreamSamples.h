#pragma once
// Complex samples of sensor packets: big-endian int16 I, Q pairs, decoded into separate I and
// Q rows. The decoders' hot loop, so it uses the widest vector unit the processor has (decided
// once at run time; the build targets plain x86-64).
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// Writes count I values to i and count Q values to q from 4 x count bytes at src, and returns
// the 16-bit sum of all 2 x count values (the packets' checksum).
ZOLT_DATAPROCESS_API uint16_t RadarStream_DecodeIQBE(const unsigned char* src, int count, int16_t* i, int16_t* q);
