// Gdiplus_LoadBitmapFromData on arbitrary bytes (PNG, JPEG, GIF, BMP or TIFF by content), then what the
// tool does with pictures: grey copy, a resize whose mode the input picks, and a buffer copy.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sttool/gdiplus/GdiplusBitmaps.h"
#include "sttool/gdiplus/GdiplusLoad.h"
#include "sttool/gdiplus/GdiplusPixels.h"

namespace {

constexpr uint64_t kLargePixels = uint64_t{1} << 16;
constexpr int kLargestSide = 256;

uint64_t Be16(const uint8_t* p) { return uint64_t{p[0]} << 8 | p[1]; }

bool Large(uint64_t width, uint64_t height) {
    return width > kLargePixels || height > kLargePixels || width * height > kLargePixels;
}

// Whether the header promises a large picture. Large pictures only slow the fuzzer down (a short
// JPEG is decoded in full from filler data, a GIF screen is cleared twice), and the size caps are
// unit tests. Every start-of-frame marker of a JPEG counts, wherever it is.
bool PromisesLargePicture(const uint8_t* data, size_t size) {
    if (size >= 24 && data[0] == 0x89 && data[1] == 'P')
        return Large(Be16(data + 16) << 16 | Be16(data + 18), Be16(data + 20) << 16 | Be16(data + 22));
    if (size >= 10 && data[0] == 'G') return Large(data[6] | data[7] << 8, data[8] | data[9] << 8);
    if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8)
        for (size_t k = 0; k + 9 <= size; ++k) {
            const bool startOfFrame = data[k] == 0xFF && (data[k + 1] & 0xF0) == 0xC0 &&
                                      data[k + 1] != 0xC4 && data[k + 1] != 0xC8 && data[k + 1] != 0xCC;
            if (startOfFrame && Large(Be16(data + k + 5), Be16(data + k + 7))) return true;
        }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20) || PromisesLargePicture(data, size)) return 0;
    Gdiplus::Bitmap* bitmap = Gdiplus_LoadBitmapFromData(data, static_cast<unsigned>(size));
    if (bitmap == nullptr) return 0;
    // Both sides bounded, not only the area: scaling a 1 x 60000 picture by its width to 17 pixels
    // across makes a million rows.
    if (bitmap->GetWidth() <= kLargestSide && bitmap->GetHeight() <= kLargestSide) {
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
