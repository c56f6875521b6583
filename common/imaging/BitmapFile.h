#pragma once
// Pixel buffers as DIB sections and BMP files (40-byte and version 5 headers).
// Heights follow the DIB sign rule: a positive height is a top-down picture.
#include "common/platform/gdi_objects.h"
#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

// pixels may be null. *pixels non-null: |height| x padded row bytes are copied into the section;
// *pixels null: receives the section's own memory, which lives until DeleteObject.
ZOLT_COMMON_API HBITMAP CreateHBitmap(void** pixels, int width, int height, int bitsPerPixel,
                                      const void* table, int entries);

// 40-byte info header; height > 0 writes a top-down file, height <= 0 a bottom-up one, from a
// top-down buffer either way.
ZOLT_COMMON_API void SaveRgbBufferToBmpFile(const unsigned char* pixels, int width, int height,
                                            int bitsPerPixel, int stride, const void* table, int entries,
                                            const char* path);
// Version 5 header, always a bottom-up file: height > 0 takes the buffer's first row as the
// bottom, height <= 0 as the top.
ZOLT_COMMON_API void SaveRgbBufferToBmpFileV5(const unsigned char* pixels, int width, int height,
                                              int bitsPerPixel, int stride, unsigned redMask,
                                              unsigned greenMask, unsigned blueMask, unsigned alphaMask,
                                              const void* table, int entries, const char* path);
ZOLT_COMMON_API void SaveRgb565BufferToBmpFile(const unsigned char* pixels, int width, int height, int stride,
                                               const char* path);
