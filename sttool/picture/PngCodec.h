#pragma once
// PNG through libpng's simplified interface, straight into B, G, R, A rows.
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

// 32bppARGB; null with the reason in *status.
Bitmap* DecodePng(const unsigned char* data, size_t size, Status* status);
// 32bppARGB keeps alpha; 24bppRGB and opaque indexed pictures are written without it.
Status SavePngFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
