#pragma once
// Byte-for-byte comparison of two files.
#include "common/platform/zolt_common_export.h"

// 1 when both files open and hold the same bytes.
ZOLT_COMMON_API int IsFileDataEqual(const char* pathA, const char* pathB);
