#pragma once
// Bit fields of byte buffers: bit n is bit (n mod 8) of byte (n div 8), bit 0 the least
// significant; a field runs from firstBit to lastBit inclusive, value bit i at firstBit + i.
#include "common/platform/zolt_common_export.h"

// Bits beyond the buffer end or below bit 0 are not written; value bits from 32 on are 0.
ZOLT_COMMON_API void SetBufferValueByBit(unsigned char* buffer, int bufferLength, int firstBit, int lastBit,
                                         int value);
// Bits beyond the buffer end or below bit 0 read as 0; only the field's low 32 bits are returned.
ZOLT_COMMON_API unsigned int GetBufferValueByBit(const unsigned char* buffer, int bufferLength, int firstBit,
                                                 int lastBit);
