#pragma once
// The DIB info block: a BITMAPINFOHEADER followed by the table's 4-byte entries, one malloc
// block that the caller frees with free().
#include <cstdint>

#include "common/platform/win_types.h"

// Null when memory is short or the image would exceed 0xFFFFFFFF bytes. size (may be null)
// receives the block's size.
BITMAPINFOHEADER* CreateBitmapInfo(int width, int height, int bitsPerPixel, const void* table, int entries,
                                   int* size);

// ((|width| x bits + 31) >> 5) x 4, in 64 bits.
uint64_t PaddedRowLength(int width, int bitsPerPixel);
