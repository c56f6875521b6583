#pragma once
// Alpha blending of 32-bit ARGB pixel buffers (A << 24 | R << 16 | G << 8 | B) and the pen stamp.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Blends the overlapping size 1:1 in double precision.
ZOLT_COMMON_API void AlphaDrawBufferOnBuffer_ARGB(unsigned* dest, const RECT* destRect, int destStride,
                                                  const unsigned* source, const RECT* sourceRect,
                                                  int sourceStride);
// Scales as StretchBufferOnBuffer and blends in integer arithmetic.
ZOLT_COMMON_API void AlphaStretchBufferOnBuffer_ARGB(unsigned* dest, const RECT* destRect, int destStride,
                                                     const unsigned* source, const RECT* sourceRect,
                                                     int sourceStride);
// Stamps part of a penSize x penSize pen image around (x, y) with a global alpha (low byte).
ZOLT_COMMON_API void DrawPointByPen(unsigned* buffer, int width, int height, int x, int y,
                                    const unsigned* pen, unsigned alpha, int penSize, int size,
                                    int extendLeft, int extendRight, int extendTop, int extendBottom);
