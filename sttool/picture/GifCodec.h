#pragma once
// GIF pictures: the first frame through the common library's decoder, and single-frame files
// written with giflib (palette exact up to 256 colours, else median cut; alpha below 128 is
// the transparent colour).
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

// 32bppARGB of the logical screen; null with the reason in *status.
Bitmap* DecodeGif(const unsigned char* data, size_t size, Status* status);
Status SaveGifFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
