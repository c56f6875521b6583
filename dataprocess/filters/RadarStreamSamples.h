#pragma once
// Complex samples of sensor packets: big-endian int16 I, Q pairs, decoded into separate I and
// Q rows. The decoders' hot loop, so it uses the widest vector unit the processor has (decided
// once at run time; the build targets plain x86-64).
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// Writes count I values to i and count Q values to q from 4 x count bytes at src, and returns
// the 16-bit sum of all 2 x count values (the packets' checksum).
ZOLT_DATAPROCESS_API uint16_t RadarStream_DecodeIQBE(const unsigned char* src, int count, int16_t* i,
                                                     int16_t* q);

// The same for rows of count pairs each: row r's values go to i + r x stride and q + r x stride
// (stride >= count); with zeroGaps the stride - count values after each row but the last are
// zeroed. Returns the 16-bit sum of all values.
ZOLT_DATAPROCESS_API uint16_t RadarStream_DecodeIQBERows(const unsigned char* src, int rows, int count,
                                                         int64_t stride, bool zeroGaps, int16_t* i,
                                                         int16_t* q);

// The same split of little-endian I, Q pairs, without a checksum.
ZOLT_DATAPROCESS_API void RadarStream_DecodeIQLE(const unsigned char* src, int count, int16_t* i, int16_t* q);

// One sample per 4-byte word into out: the word's first 16 bits little-endian, or with
// bigEndian its last 16 bits big-endian; with sign12 a set bit 11 sets bits 15..12 as well
// (RadarStream_ExtendSign12).
ZOLT_DATAPROCESS_API void RadarStream_DecodeWordSamples(const unsigned char* src, int count, bool bigEndian,
                                                        bool sign12, int16_t* out);

// Splits count groups of words 16-bit values (2 x words bytes each, big- or little-endian)
// into one row per word: value k of group n goes to outs[k][n]; a null outs[k] is skipped;
// with sign12 a set bit 11 sets bits 15..12 as well. Common word counts (1, 2, 3, 4, 8) take
// vector steps (4 and 8 words 16 groups a step in 256-bit registers where the processor has
// AVX2; little-endian 12-bit pairs into two rows 32 a step in 512-bit registers where it has
// AVX-512BW, one two-source word permute per row); the rest a plain loop.
ZOLT_DATAPROCESS_API void RadarStream_DeinterleaveWords(const unsigned char* src, int count, int words,
                                                        bool bigEndian, bool sign12, int16_t* const* outs);
