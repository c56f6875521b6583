#pragma once
// RGB (24-bit, RGB555, RGB565) to and from planar YUV 4:2:0, 4:2:2 and 4:4:4 through the BT.601
// lookup tables. Planes are packed tightly: Y (w x h), then two chroma planes; plane order 0 puts
// U first. blueFirst: byte 0 (or the low 16-bit field) is blue. Sizes count by magnitude; an odd
// last column (4:2:0, 4:2:2) or row (4:2:0) is left out. Null buffers do nothing.
#include "common/platform/zolt_common_export.h"

#define ZOLT_RGB_TO_YUV(name)                                                                      \
    ZOLT_COMMON_API void name(int width, int height, const unsigned char* rgb, unsigned char* yuv, \
                              int order, int rgbStride, int blueFirst)
#define ZOLT_YUV_TO_RGB(name)                                                             \
    ZOLT_COMMON_API void name(int width, int height, const unsigned char* yuv, int order, \
                              unsigned char* rgb, int rgbStride, int blueFirst)

ZOLT_RGB_TO_YUV(RGB888ToYUV420);
ZOLT_RGB_TO_YUV(RGB555ToYUV420);
ZOLT_RGB_TO_YUV(RGB565ToYUV420);
ZOLT_YUV_TO_RGB(YUV420ToRGB888);
ZOLT_YUV_TO_RGB(YUV420ToRGB555);
ZOLT_YUV_TO_RGB(YUV420ToRGB565);
ZOLT_RGB_TO_YUV(RGB888ToYUV422);
ZOLT_RGB_TO_YUV(RGB555ToYUV422);
ZOLT_RGB_TO_YUV(RGB565ToYUV422);
ZOLT_YUV_TO_RGB(YUV422ToRGB888);
ZOLT_YUV_TO_RGB(YUV422ToRGB555);
ZOLT_YUV_TO_RGB(YUV422ToRGB565);
ZOLT_RGB_TO_YUV(RGB888ToYUV444);
ZOLT_RGB_TO_YUV(RGB555ToYUV444);
ZOLT_RGB_TO_YUV(RGB565ToYUV444);
ZOLT_YUV_TO_RGB(YUV444ToRGB888);
ZOLT_YUV_TO_RGB(YUV444ToRGB565);

#undef ZOLT_RGB_TO_YUV
#undef ZOLT_YUV_TO_RGB
