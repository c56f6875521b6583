#pragma once
// Image helpers: pixels, regions and GDI handles of bitmaps.
#include "common/platform/win_types.h"
#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/Bitmap.h"

// The rectangle (null: the whole bitmap) clipped to the bitmap, in the given format; each row's
// padded bytes, at most out stride of them, rows one out stride apart (stride <= 0 copies
// nothing). 1, or 0 with the status kept in the bitmap; 0 for a null bitmap or out.
ZOLT_STTOOL_API int Gdiplus_GetBitmapBuffer(Gdiplus::Bitmap* bitmap, const RECT* rect, Gdiplus::PixelFormat format,
                                            unsigned char* out, int outStride);
// Region of the pixels whose alpha is at least the threshold; the caller deletes it.
ZOLT_STTOOL_API HRGN Gdiplus_CreateRgnFromBitmap(Gdiplus::Bitmap* bitmap, unsigned char alphaThreshold);
// Pixels of the rectangle (null: the whole bitmap; clipped to it) whose alpha lies in
// [lowest, highest] get the new alpha and keep their colour.
ZOLT_STTOOL_API void Gdiplus_SetBitmapAlpha(Gdiplus::Bitmap* bitmap, const RECT* rect, unsigned alpha,
                                            int lowestAlpha, int highestAlpha);
// 1 when the last status is Ok (0 for null); the status is reset.
ZOLT_STTOOL_API int Gdiplus_BitmapOK(Gdiplus::Bitmap* bitmap);
// The last status (1 for null), reset to Ok.
ZOLT_STTOOL_API int Gdiplus_BitmapLastError(Gdiplus::Bitmap* bitmap);
ZOLT_STTOOL_API void Gdiplus_DeleteBitmap(Gdiplus::Bitmap* bitmap);
// A DIB section of the bitmap's size and bits per pixel (bottom-up when asked, else top-down)
// filled with the background's red, green and blue, the bitmap drawn over it; the caller
// deletes it with DeleteObject. Null for a null bitmap.
ZOLT_STTOOL_API HBITMAP Gdiplus_GetHBitmap(Gdiplus::Bitmap* bitmap, Gdiplus::ARGB background, int bottomUp);
