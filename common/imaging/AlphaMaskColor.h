#pragma once
// A coverage mask turned into per-pixel alpha of one ARGB colour.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Overwrites the overlapping size of the two rectangles with
// ((colour >> 24) x mask >> 8) << 24 | (colour & 0x00FFFFFF).
ZOLT_COMMON_API void SetAlphaBufferColor_ARGB(unsigned colour, unsigned* dest, const RECT* destRect,
                                              int destStride, const unsigned char* mask, const RECT* maskRect,
                                              int maskStride);
