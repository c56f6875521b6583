// Gdiplus_LoadBitmapFromData on arbitrary bytes (PNG, JPEG, GIF or BMP by content), then what the
// tool does with pictures: grey copy, a resize whose mode the input picks, and a buffer copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Gdiplus::Bitmap* bitmap = Gdiplus_LoadBitmapFromData(data, static_cast<unsigned>(size));
    if (bitmap == nullptr) return 0;
    // Large pictures only slow the fuzzer down; the size caps are unit tests.
    if (int64_t{bitmap->GetWidth()} * bitmap->GetHeight() <= 1 << 16) {
        Gdiplus::Bitmap* grey = Gdiplus_Gray(bitmap);
        const int mode = size > 0 ? data[size - 1] % 6 : 0;
        Gdiplus::Bitmap* resized = Gdiplus_ResizeBitmap(grey, 17, 9, mode, 0xFF336699);
        Gdiplus::Bitmap* source = resized != nullptr ? resized : bitmap;
        const int stride = source->GetWidth() * 3;  // shorter than the padded 24-bit row
        std::vector<unsigned char> out(static_cast<size_t>(stride) * source->GetHeight());
        Gdiplus_GetBitmapBuffer(source, nullptr, Gdiplus::PixelFormat24bppRGB, out.data(), stride);
        Gdiplus_DeleteBitmap(resized);
        Gdiplus_DeleteBitmap(grey);
    }
    Gdiplus_DeleteBitmap(bitmap);
    return 0;
}
