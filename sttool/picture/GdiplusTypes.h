#pragma once
// The GDI+ vocabulary the image helpers keep: status numbers as GDI+ documents them, pixel
// formats, ARGB colours and the geometry records of its flat interface.
#include <cstdint>

#include "common/platform/win_types.h"

namespace Gdiplus {

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
};

typedef int PixelFormat;
constexpr PixelFormat PixelFormat8bppIndexed = 0x30803;
constexpr PixelFormat PixelFormat24bppRGB = 0x21808;
constexpr PixelFormat PixelFormat32bppARGB = 0x26200A;

// Bits 8 ... 15 of a pixel format.
inline int GetPixelFormatSize(PixelFormat format) { return (format >> 8) & 0xFF; }
inline bool IsSupportedPixelFormat(PixelFormat format) {
    return format == PixelFormat8bppIndexed || format == PixelFormat24bppRGB || format == PixelFormat32bppARGB;
}

// 0xAARRGGBB; in memory a 32bppARGB pixel is B, G, R, A.
typedef uint32_t ARGB;

struct Color {
    ARGB Argb;
};

struct Point {
    int X;
    int Y;
};

struct RectF {
    float X;
    float Y;
    float Width;
    float Height;
};

}  // namespace Gdiplus

// A class id as Windows lays it out.
struct CLSID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};

inline bool operator==(const CLSID& a, const CLSID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int k = 0; k < 8; ++k)
        if (a.Data4[k] != b.Data4[k]) return false;
    return true;
}
