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
// Frames of one size, one palette for all, each shown delayMs (in hundredths of a second on
// file), played once.
Status SaveGifAnimation(const Bitmap* const* frames, int count, int delayMs, const char* path);

}  // namespace Gdiplus
