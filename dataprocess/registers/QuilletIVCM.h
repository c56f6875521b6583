#pragma once
// IVCM offset registers of the Quillet chips: four words, each two 5-bit fields (bits 5-9 and
// 0-4).
#include <cstdint>

#include "dataprocess/zolt_dataprocess_export.h"

// word0 = (a0 - o0, a1 - o1), word1 = (a2 - o2, a3 - o3), word2 = (b0 + o0, b1 + o1),
// word3 = (b2 + o2, b3 + o3), each field clamped to 0..31. Any null array: nothing written.
ZOLT_DATAPROCESS_API void GenerateIVCMRegister_Quillet(const int a[4], const int b[4], const int offset[4],
                                                       uint16_t& word0, uint16_t& word1, uint16_t& word2,
                                                       uint16_t& word3);
// The raw fields back (the offset is not undone). A null array is skipped.
ZOLT_DATAPROCESS_API void GetIVCMOffset_Quillet(uint16_t word0, uint16_t word1, uint16_t word2,
                                                uint16_t word3, int a[4], int b[4]);
