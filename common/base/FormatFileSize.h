#pragma once
// A byte count for display: "1023 ", "1.50 K", "2.00 M", "3.25 G", "1.00 T".
#include <cstdint>

#include "common/platform/zolt_common_export.h"

class CBaseStringA;
class CBaseStringW;

ZOLT_COMMON_API void FormatFileSizeA(uint64_t bytes, CBaseStringA* out);
ZOLT_COMMON_API void FormatFileSizeW(uint64_t bytes, CBaseStringW* out);
