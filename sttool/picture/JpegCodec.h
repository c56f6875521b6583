#pragma once
// JPEG through libjpeg-turbo, decoded straight into B, G, R rows (JCS_EXT_BGR).
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

// 24bppRGB; null with the reason in *status.
Bitmap* DecodeJpeg(const unsigned char* data, size_t size, Status* status);
// Quality 90; alpha is dropped.
Status SaveJpegFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
