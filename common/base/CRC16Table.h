#pragma once
// 16-bit CRC over a caller-owned 256-entry table, without an object.
#include <cstdint>

#include "common/platform/zolt_common_export.h"

// reflected non-zero: least significant bit first table; 0: most significant bit first.
ZOLT_COMMON_API void InitCRC16Table(uint16_t poly, int reflected, uint16_t table[256]);

// initialAsRegister 0: initial is bit-reversed before use (catalogue form of a reflected
// algorithm). A null table gives 0; null data counts as no data.
ZOLT_COMMON_API uint16_t CalculateCRC16(uint16_t* table, uint16_t initial, int initialAsRegister,
                                        int reflected, uint16_t finalXor,
                                        const unsigned char* data, uint32_t length);
