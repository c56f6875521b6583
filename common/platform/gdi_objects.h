#pragma once
// GDI objects without a window system: a process-wide registry of handles, each freed through
// the deleter of the code that created it. HBITMAP is a DIB object of our own. The registry lives
// once, in ZOLT_Common; the test tool registers its regions here too.
#include <cstddef>

#include "common/platform/win_types.h"
#include "common/platform/zolt_common_export.h"

typedef void (*GdiObjectDeleter)(void* object);

// Registers an object; the handle is the object's address. Null for a null object.
ZOLT_COMMON_API HGDIOBJ GdiRegisterObject(void* object, GdiObjectDeleter deleter);
// The object behind a live handle created with this deleter, else null.
ZOLT_COMMON_API void* GdiLookupObject(HGDIOBJ handle, GdiObjectDeleter deleter);
// Frees a registered object through its deleter: TRUE, or FALSE for unknown or deleted handles.
ZOLT_COMMON_CAPI BOOL DeleteObject(HGDIOBJ handle);

// A DIB section: a copy of the header and its table, and zeroed pixel memory of
// |height| x padded row bytes. Rows run top-down when the header height is negative.
struct tagDIBOBJECT {
    BITMAPINFOHEADER header;
    uint32_t* table;
    int entries;
    unsigned char* bits;
    size_t bitsSize;
    bool topDown;
};

// Null when the header is unusable or memory is short.
ZOLT_COMMON_API HBITMAP GdiCreateDIBSection(const BITMAPINFOHEADER* info, const void* table, int entries);
ZOLT_COMMON_API const tagDIBOBJECT* GdiGetDIBObject(HBITMAP bitmap);

// The "system palette" of a display without one: a grey ramp of 2^bits entries (bits 1 ... 8),
// each 0x00RRGGBB as blue, green, red and a zero byte in memory.
void GdiSystemPalette(int bits, uint32_t* entries);
