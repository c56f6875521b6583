#pragma once
// Conversions between 24-bit RGB, RGB555 and RGB565 buffers (row lengths in bytes). flag swaps
// the outer fields as each function says. Negative sizes and null buffers do nothing.
#include "common/platform/zolt_common_export.h"

#define ZOLT_RGB_TO_RGB(name)                                                                          \
    ZOLT_COMMON_API void name(int width, int height, const unsigned char* source, unsigned char* dest, \
                              int sourceStride, int destStride, int flag)

// flag: top and low fields exchanged first; green loses its lowest bit.
ZOLT_RGB_TO_RGB(RGB565ToRGB555);
// flag: fields 10...14 and 0...4 exchanged first (bit 15 dropped); green gains a 0 bit.
ZOLT_RGB_TO_RGB(RGB555ToRGB565);
// flag 0: byte 2 to the top field, byte 0 to the low one; non-zero the reverse.
ZOLT_RGB_TO_RGB(RGB888ToRGB565);
ZOLT_RGB_TO_RGB(RGB888ToRGB555);
// flag 0: the low field to byte 0, the top field to byte 2; non-zero the reverse.
ZOLT_RGB_TO_RGB(RGB565ToRGB888);
ZOLT_RGB_TO_RGB(RGB555ToRGB888);

#undef ZOLT_RGB_TO_RGB
