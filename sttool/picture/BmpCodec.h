#pragma once
// BMP files as the common library writes them: 8-bit with a colour table, 24-bit, 32-bit and
// 16/32-bit bit fields (info, version 4 and version 5 headers), bottom-up or top-down.
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

Bitmap* DecodeBmp(const unsigned char* data, size_t size, Status* status);
// 32bppARGB as a version 5 file with an alpha mask, the others with the 40-byte header.
Status SaveBmpFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
