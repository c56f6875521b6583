#pragma once
// Image helpers: bitmaps from files, resources, encoded bytes or raw pixel memory, and saving.
#include "sttool/gdiplus/sttool_export.h"
#include "sttool/picture/Bitmap.h"

typedef void* HMODULE;

// Null for a null path or a missing file; otherwise the decoded file.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path);
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromFileA(const char* path);
// PNG, JPEG, GIF (its first frame) or BMP, told by content; null for null bytes or size 0.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromData(const unsigned char* bytes, unsigned size);
// The program's resource (null module) of that type and id (low 16 bits), in the interface
// language or else neutral, decoded. The narrow form refuses ids <= 0, the wide one only id 0.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceA(HMODULE module, const char* type, int id);
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromResourceW(HMODULE module, const wchar_t* type, int id);
// Over the caller's pixels (not copied: the memory must outlive the bitmap); null when pixels,
// width, height or stride is 0. A negative stride runs the rows bottom-up in memory.
ZOLT_STTOOL_API Gdiplus::Bitmap* Gdiplus_LoadBitmapFromImageBits(unsigned char* pixels, int width, int height,
                                                                 int stride, Gdiplus::PixelFormat format);
// Encoder by the path's picture type; 1 on success, else 0 (a save failure is kept in the bitmap).
ZOLT_STTOOL_API int Gdiplus_SaveBitmapToFileW(Gdiplus::Bitmap* bitmap, const wchar_t* path);
ZOLT_STTOOL_API int Gdiplus_SaveBitmapToFileA(Gdiplus::Bitmap* bitmap, const char* path);
