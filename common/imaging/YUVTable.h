#pragma once
// Per-pixel RGB/YUV of ITU-R BT.601 studio range through integer lookup tables, each product
// rounded on its own. Every buffer converter uses the same tables.
#include "common/platform/zolt_common_export.h"

// Fills the process-wide tables once; safe to call from several threads at first use.
ZOLT_COMMON_API void InitLookupTable();
ZOLT_COMMON_API void RGBToYUV(unsigned char r, unsigned char g, unsigned char b, unsigned char* y,
                              unsigned char* u, unsigned char* v);
ZOLT_COMMON_API void YUVToRGB(unsigned char y, unsigned char u, unsigned char v, unsigned char* r,
                              unsigned char* g, unsigned char* b);
