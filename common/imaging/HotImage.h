#pragma once
// The hot-image table (green through yellow to red, 0xFFRRGGBB) and the mapping of a value
// range onto it.
#include "common/platform/zolt_common_export.h"

// table: 256 entries.
ZOLT_COMMON_API void InitHotImageColorTable(unsigned int* table);
// Each value's position in 256 equal steps of [min, max], clamped to 0 ... 255 (NaN gives 0).
// colours (may be null) receive table[index], or colour0 for index 0; indices (may be null) the index.
ZOLT_COMMON_API void ImageDataToHotImage(const double* values, double min, double max, unsigned int* colours,
                                         unsigned char* indices, int count, const unsigned int* table,
                                         unsigned int colour0);
