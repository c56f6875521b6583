#pragma once
// Hex dump of a byte buffer to the trace channel, bytesPerLine bytes a line.
#include "common/platform/zolt_common_export.h"

// Each line is "%08x-%08x:" (offsets of a full line, also for the last, shorter one) followed by
// two hex digits and a blank per byte.
ZOLT_COMMON_API void PrintHexBuffer(const void* buffer, unsigned int length, unsigned int bytesPerLine);
