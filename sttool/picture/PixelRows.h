#pragma once
// One row of pixels from one pixel format into another, as locking a bitmap in another format
// does. Indexed pixels expand through the palette; nothing converts into the indexed format.
#include "sttool/picture/GdiplusTypes.h"

namespace Gdiplus {

// False when the conversion does not exist (into 8bppIndexed from another format, or an
// unsupported format); palette may be null for the direct formats.
bool CanConvertPixels(PixelFormat from, PixelFormat to);
void ConvertPixelRow(const unsigned char* source, PixelFormat from, const ARGB* palette, unsigned char* dest,
                     PixelFormat to, int width);

// Row length in bytes, padded to 4 bytes.
inline int PaddedRowBytes(int width, PixelFormat format) {
    return static_cast<int>(((static_cast<int64_t>(width) * GetPixelFormatSize(format) + 31) >> 5) * 4);
}

}  // namespace Gdiplus
