#pragma once
// TIFF through libtiff: 8-bit RGB, RGBA, grey and palette pictures (strips or tiles) read
// sample by sample, so straight alpha stays exact; other layouts through libtiff's RGBA reader.
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

// 32bppARGB; null with the reason in *status.
Bitmap* DecodeTiff(const unsigned char* data, size_t size, Status* status);
// 32bppARGB keeps alpha (unassociated); 24bppRGB and opaque indexed pictures are written as RGB.
Status SaveTiffFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
