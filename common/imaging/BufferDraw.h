#pragma once
// Fills, copies and scaled copies between pixel buffers, and the alignment of a source
// rectangle inside a destination rectangle. Rectangles are trusted to lie inside their buffers;
// null buffers or rectangles and empty rectangles do nothing.
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// Alignment flags of GetRectByMode and DrawBuffer.
constexpr int DRAWBUFFER_CENTER_H = 0x1;
constexpr int DRAWBUFFER_RIGHT = 0x4;
constexpr int DRAWBUFFER_CENTER_V = 0x10;
constexpr int DRAWBUFFER_BOTTOM = 0x40;

ZOLT_COMMON_API void DrawColorOnBuffer(unsigned colour, unsigned* buffer, const RECT* rect, int stride);
// Copies the overlapping size 1:1.
ZOLT_COMMON_API void DrawBufferOnBuffer(unsigned char* dest, const RECT* destRect, int destStride,
                                        const unsigned char* source, const RECT* sourceRect, int sourceStride,
                                        int bytesPerPixel);
// Scales to nearest pixel with integer error stepping.
ZOLT_COMMON_API void StretchBufferOnBuffer(unsigned char* dest, const RECT* destRect, int destStride,
                                           const unsigned char* source, const RECT* sourceRect,
                                           int sourceStride, int bytesPerPixel);
// Aligns both rectangles in place, then copies, stretches or blends.
ZOLT_COMMON_API void DrawBuffer(unsigned char* dest, RECT* destRect, int destStride,
                                const unsigned char* source, RECT* sourceRect, int sourceStride,
                                int bytesPerPixel, int stretch, int alphaBlend, int flags);
ZOLT_COMMON_API void GetRectByMode(RECT* dest, RECT* source, int stretch, int flags);
