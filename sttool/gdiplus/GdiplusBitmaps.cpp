#include "sttool/gdiplus/GdiplusBitmaps.h"

using namespace Gdiplus;

Bitmap* Gdiplus_CreateBitmap(int width, int height, PixelFormat format) {
    return Bitmap::Create(width, height, format);
}
