#pragma once
// Length-prefixed data: the length as decimal text, one zero byte, then the bytes.
#include "common/platform/zolt_common_export.h"

class CBaseBuffer;

// A length <= 0 (or null data) writes the prefix "0" and no bytes. Without the memory for the
// whole, out is left empty.
ZOLT_COMMON_CAPI void CreateLengthData(CBaseBuffer* out, const void* data, int length);
// The prefix's text length (index of the first zero byte) and value; both 0 without a zero byte.
ZOLT_COMMON_CAPI void ParseLengthData(const char* buffer, int bufferLength, int* textLength, int* value);
