#pragma once
// Helpers of the test tool's tests: bitmaps of known pixels and their pixels read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sttool/gdiplus/GdiplusPixels.h"
#include "sttool/picture/Bitmap.h"

struct BitmapDeleter {
    void operator()(Gdiplus::Bitmap* b) const { Gdiplus_DeleteBitmap(b); }
};
using BitmapPtr = std::unique_ptr<Gdiplus::Bitmap, BitmapDeleter>;

// 32bppARGB bitmap filled by f(x, y) -> 0xAARRGGBB.
template <class F>
BitmapPtr MakeArgb(int w, int h, F f) {
    BitmapPtr b(Gdiplus::Bitmap::Create(w, h, Gdiplus::PixelFormat32bppARGB));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = f(x, y);
            unsigned char* p = b->Row(y) + x * 4;
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
            p[3] = c >> 24;
        }
    return b;
}

// The whole bitmap as 0xAARRGGBB values, row by row.
inline std::vector<uint32_t> ArgbPixels(Gdiplus::Bitmap* b) {
    std::vector<uint32_t> out(static_cast<size_t>(b->GetWidth()) * b->GetHeight());
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(b, nullptr, Gdiplus::PixelFormat32bppARGB,
                                      reinterpret_cast<unsigned char*>(out.data()), b->GetWidth() * 4),
              1);
    return out;
}

inline uint32_t PixelAt(Gdiplus::Bitmap* b, int x, int y) {
    return ArgbPixels(b)[static_cast<size_t>(y) * b->GetWidth() + x];
}
