#pragma once
// Image helpers: new bitmaps, empty or made from other bitmaps. The caller deletes each with
// Gdiplus_DeleteBitmap.
#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/Bitmap.h"

// Zeroed pixels; null for a bad size or format (8bppIndexed, 24bppRGB, 32bppARGB).
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_CreateBitmap(int width, int height, Gdiplus::PixelFormat format);
