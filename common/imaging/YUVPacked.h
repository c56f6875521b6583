#pragma once
// Packed 4:2:2 (Y0 U Y1 V "YUYV"/YUY2, Y0 V Y1 U "YVY2"), semi-planar 4:2:0 and the planar
// rearrangements between them. Packed rows are 2 bytes per pixel without padding. Planar layout
// and plane order as in YUVPlanar.h. Null buffers do nothing.
#include "common/platform/zolt_common_export.h"

ZOLT_COMMON_API void YUVToYUYV_422(int width, int height, const unsigned char* planar, int order,
                                   unsigned char* packed);
ZOLT_COMMON_API void YUYVToYUV_422(int width, int height, const unsigned char* packed, unsigned char* planar,
                                   int order);
// Even rows' chroma kept, odd rows' dropped.
ZOLT_COMMON_API void YUYV422ToYUV420(int width, int height, const unsigned char* packed,
                                     unsigned char* planar, int order);
// Chroma rows 2j and 2j + 1 averaged, truncating.
ZOLT_COMMON_API void YUV422ToYUV420(int width, int height, const unsigned char* source, int sourceOrder,
                                    unsigned char* dest, int destOrder);
// Every chroma row used for two rows.
ZOLT_COMMON_API void YUV420ToYUV422(int width, int height, const unsigned char* source, int sourceOrder,
                                    unsigned char* dest, int destOrder);
// Semi-planar: flag 0 maps even chroma positions to the first plane. Negative sizes do nothing.
ZOLT_COMMON_API void YUV420SPToYUV420(int width, int height, const unsigned char* source, unsigned char* dest,
                                      int flag);
ZOLT_COMMON_API void YUV420ToYUV420SP(int width, int height, const unsigned char* source, int flag,
                                      unsigned char* dest);
// Packed to RGB through the BT.601 tables; an odd last column is left out.
ZOLT_COMMON_API void YUY2ToRGB888(int width, int height, const unsigned char* source, unsigned char* rgb,
                                  int rgbStride, int blueFirst);
ZOLT_COMMON_API void YVY2ToRGB888(int width, int height, const unsigned char* source, unsigned char* rgb,
                                  int rgbStride, int blueFirst);
// Pixels alpha << 24 | R << 16 | G << 8 | B with alpha from the alpha plane; flag has no effect.
ZOLT_COMMON_API void YUY2ToARGB32(int width, int height, const unsigned char* source, unsigned char* argb,
                                  int argbStride, int flag, const unsigned char* alpha, int alphaStride);
ZOLT_COMMON_API void YVY2ToARGB32(int width, int height, const unsigned char* source, unsigned char* argb,
                                  int argbStride, int flag, const unsigned char* alpha, int alphaStride);
