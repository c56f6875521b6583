#pragma once
// One trace line with the hex text of a buffer.
#include "common/platform/zolt_common_export.h"

// Traces (level 2) "Buffer Dump: <title>\r\n<hex>\r\n", each byte as two lower-case digits and
// a blank.
ZOLT_COMMON_API void DumpHexBuffer(const char* title, const void* data, int length);
