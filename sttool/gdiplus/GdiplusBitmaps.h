#pragma once
// Image helpers: new bitmaps, empty or made from other bitmaps. The caller deletes each with
// Gdiplus_DeleteBitmap; all give null for a null source or when the new bitmap cannot be made.
#include "common/platform/win_types.h"
#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/Bitmap.h"

// Zeroed pixels; null for a bad size or format (8bppIndexed, 24bppRGB, 32bppARGB).
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_CreateBitmap(int width, int height, Gdiplus::PixelFormat format);
// 32bppARGB filled with the colour.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_CreateColorBmp(int width, int height, Gdiplus::ARGB color);
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_CopyBitmap(Gdiplus::Bitmap* bitmap);
// Same size in the given format: the source drawn 1:1 over an empty picture (over black for
// 24bppRGB); into 8bppIndexed through a palette of the source's colours.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_ModifyBitmapFormat(Gdiplus::Bitmap* bitmap, Gdiplus::PixelFormat format);
// 32bppARGB of that size with the whole source stretched into it.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_StretchBitmap(Gdiplus::Bitmap* bitmap, int width, int height);
// Modes: 0 stretch, 1 fit inside, 2 cover, 3 by width, 4 by height (the output takes the scaled
// size), over the background colour.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_ResizeBitmap(Gdiplus::Bitmap* bitmap, int width, int height, int mode,
                                                      Gdiplus::ARGB background);
// Modes: 0 centre crop, 1 fit, 2 tile, 3 centre unscaled, 4 stretch; output width x height.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_DisposeBitmapByMode(Gdiplus::Bitmap* bitmap, int width, int height,
                                                             int mode, Gdiplus::ARGB background);
// 32bppARGB of the out size (width x height when null) with the source rectangle drawn into all of it.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmap(Gdiplus::Bitmap* bitmap, int x, int y, int width,
                                                             int height, const SIZE* outSize);
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_GetBitmapFromBitmapByRect(Gdiplus::Bitmap* bitmap, const RECT* source,
                                                                   const SIZE* outSize);
// Grey copy, g = (77 R + 150 G + 29 B) >> 8; an indexed picture keeps its indices and greys its palette.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_Gray(Gdiplus::Bitmap* bitmap);
