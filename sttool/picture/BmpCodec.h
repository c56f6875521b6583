#pragma once
// BMP files: 1, 4 and 8 bits with a colour table (plain or run-length coded), 16 bits (5-5-5
// or bit fields), 24 and 32 bits; core, info, version 4 and version 5 headers; both row orders.
#include <cstddef>

#include "sttool/picture/Bitmap.h"

namespace Gdiplus {

Bitmap* DecodeBmp(const unsigned char* data, size_t size, Status* status);
// 32bppARGB as a version 5 file with an alpha mask, the others with the 40-byte header.
Status SaveBmpFile(const Bitmap& bitmap, const char* path);

}  // namespace Gdiplus
