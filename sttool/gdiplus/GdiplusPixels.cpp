/*
 * Moves pixels between bitmaps and the caller's buffers, regions and GDI sections. Most of the
 * work goes through ReadPixels and WritePixels in 32bppARGB, so the alpha code needs no case for
 * each pixel format. Failures are stored in the bitmap's status, which Gdiplus_BitmapOK and
 * Gdiplus_BitmapLastError read and clear.
 */
#include "sttool/gdiplus/GdiplusPixels.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "common/imaging/BitmapFile.h"
#include "sttool/picture/Graphics.h"
#include "sttool/picture/PixelRows.h"
#include "sttool/picture/RunMask.h"

using namespace Gdiplus;

namespace {

RECT WholeBitmap(const Bitmap& bitmap) { return RECT{0, 0, bitmap.GetWidth(), bitmap.GetHeight()}; }

// The whole bitmap as 32bppARGB pixels, rows width x 4 bytes apart; empty when memory is short.
std::vector<ARGB> LockAsArgb(const Bitmap& bitmap, Status& status) {
    std::vector<ARGB> pixels;
    try {
        // Widened before multiplying, because 50000 x 50000 pixels would overflow an int.
        pixels.resize(static_cast<size_t>(bitmap.GetWidth()) * bitmap.GetHeight());
    } catch (const std::bad_alloc&) {
        status = OutOfMemory;
        return pixels;
    }
    status = bitmap.ReadPixels(WholeBitmap(bitmap), PixelFormat32bppARGB,
                               reinterpret_cast<unsigned char*>(pixels.data()), ptrdiff_t{bitmap.GetWidth()} * 4);
    return pixels;
}

}  // namespace

int Gdiplus_GetBitmapBuffer(Bitmap* bitmap, const RECT* rect, PixelFormat format, unsigned char* out,
                            int outStride) {
    if (bitmap == nullptr) return 0;
    if (out == nullptr) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    // Clipping comes first, so a rectangle wholly outside the bitmap is refused as empty and the
    // row offsets below count from the clipped top.
    const RECT area = ClipToBitmap(*bitmap, rect != nullptr ? *rect : WholeBitmap(*bitmap));
    if (IsEmptyRect(area) || !CanConvertPixels(bitmap->GetPixelFormat(), format)) {
        bitmap->SetStatus(InvalidParameter);
        return 0;
    }
    const int width = area.right - area.left;
    const int padded = PaddedRowBytes(width, format);
    std::vector<unsigned char> row;
    try {
        row.resize(static_cast<size_t>(padded));
    } catch (const std::bad_alloc&) {
        bitmap->SetStatus(OutOfMemory);
        return 0;
    }
    // Rows shorter than the padded row take only what fits, so no byte lands past the caller's row.
    const size_t copied = outStride > 0 ? static_cast<size_t>(std::min(padded, outStride)) : 0;
    for (int y = area.top; y < area.bottom && copied > 0; ++y) {
        // ReadPixels fills a whole padded row, which may be longer than the caller's, so it goes
        // through the scratch row. With 12 padded bytes and an outStride of 10, 10 bytes are
        // copied and rows start 10 apart.
        bitmap->ReadPixels(RECT{area.left, y, area.right, y + 1}, format, row.data(), padded);
        std::memcpy(out + static_cast<ptrdiff_t>(y - area.top) * outStride, row.data(), copied);
    }
    return 1;
}

HRGN Gdiplus_CreateRgnFromBitmap(Bitmap* bitmap, unsigned char alphaThreshold) {
    if (bitmap == nullptr) return nullptr;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    std::vector<ARGB> row;
    RunMask mask;
    try {
        row.resize(static_cast<size_t>(width));
    } catch (const std::bad_alloc&) {
        bitmap->SetStatus(OutOfMemory);
        return nullptr;
    }
    if (!mask.Init(width, height)) {
        bitmap->SetStatus(OutOfMemory);
        return nullptr;
    }
    // Rows read one at a time as 32bppARGB: the mask holds a bit per pixel, not the picture.
    for (int y = 0; y < height; ++y) {
        // A stride of 0 is enough because a single row is read and no second row has to be
        // located.
        if (bitmap->ReadPixels(RECT{0, y, width, y + 1}, PixelFormat32bppARGB,
                               reinterpret_cast<unsigned char*>(row.data()), 0) != Ok) {
            bitmap->SetStatus(InvalidParameter);
            return nullptr;
        }
        // The shift leaves alpha as 0 to 255. A threshold of 128 keeps 128 and drops 127; a
        // threshold of 0 keeps every pixel.
        mask.SetRow(y, [&](int x) { return (row[x] >> 24) >= alphaThreshold; });
    }
    return mask.MakeRegion();
}

void Gdiplus_SetBitmapAlpha(Bitmap* bitmap, const RECT* rect, unsigned alpha, int lowestAlpha, int highestAlpha) {
    if (bitmap == nullptr) return;
    Status status = Ok;
    std::vector<ARGB> pixels = LockAsArgb(*bitmap, status);
    // The changed pixels must be written back in the bitmap's own format, so that direction is
    // checked before any editing.
    if (status == Ok && !CanConvertPixels(PixelFormat32bppARGB, bitmap->GetPixelFormat())) status = InvalidParameter;
    if (status != Ok) {
        bitmap->SetStatus(status);
        return;
    }
    const int width = bitmap->GetWidth();
    const RECT area = ClipToBitmap(*bitmap, rect != nullptr ? *rect : WholeBitmap(*bitmap));
    // Only the low 8 bits are used, so 0x180 acts as 0x80. With that alpha and limits 1 to 254,
    // the pixel 0x40112233 becomes 0x80112233.
    const ARGB newAlpha = static_cast<ARGB>(alpha & 0xFF) << 24;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            ARGB& p = pixels[static_cast<size_t>(y) * width + x];
            const int a = static_cast<int>(p >> 24);
            if (a >= lowestAlpha && a <= highestAlpha) p = (p & 0x00FFFFFFu) | newAlpha;
        }
    }
    bitmap->SetStatus(bitmap->WritePixels(WholeBitmap(*bitmap), PixelFormat32bppARGB,
                                          reinterpret_cast<const unsigned char*>(pixels.data()),
                                          ptrdiff_t{width} * 4));
}

// Reading clears the status, so after a 0 for a real bitmap Gdiplus_BitmapLastError no longer has
// the cause. Call that one instead when the code matters.
int Gdiplus_BitmapOK(Bitmap* bitmap) {
    if (bitmap == nullptr) return 0;
    return bitmap->GetLastStatus() == Ok ? 1 : 0;
}

int Gdiplus_BitmapLastError(Bitmap* bitmap) {
    // 1 is GenericError in the GDI+ Status values.
    if (bitmap == nullptr) return 1;
    return bitmap->GetLastStatus();
}

// Null is allowed, since delete ignores it.
void Gdiplus_DeleteBitmap(Bitmap* bitmap) { delete bitmap; }

HBITMAP Gdiplus_GetHBitmap(Bitmap* bitmap, ARGB background, int bottomUp) {
    if (bitmap == nullptr) return nullptr;
    const int width = bitmap->GetWidth(), height = bitmap->GetHeight();
    const int bits = GetPixelFormatSize(bitmap->GetPixelFormat());
    void* pixels = nullptr;
    // Bottom-up is requested by a negative height, the reverse of biHeight in a BITMAPINFOHEADER.
    // The code below reads the real direction from the section.
    HBITMAP handle = CreateHBitmap(&pixels, width, bottomUp != 0 ? -height : height, bits, nullptr, 0);
    const tagDIBOBJECT* dib = GdiGetDIBObject(handle);
    if (dib == nullptr) return handle;
    // The section's rows as a bitmap: a bottom-up section starts its first row at the end.
    const int stride = PaddedRowBytes(width, bitmap->GetPixelFormat());
    // With a height of 10 and a stride of 40, the top row of a bottom-up section starts at byte
    // 360 and the next at 320, hence the negative stride passed to Wrap.
    unsigned char* first = dib->topDown ? dib->bits : dib->bits + static_cast<ptrdiff_t>(height - 1) * stride;
    // The view only borrows the section's memory: deleting it leaves the pixels with the returned
    // handle.
    std::unique_ptr<Bitmap> view(Bitmap::Wrap(first, width, height, dib->topDown ? stride : -stride,
                                              bitmap->GetPixelFormat()));
    if (!view || view->GetPixelFormat() == PixelFormat8bppIndexed) return handle;  // GDI+ draws on no indexed DC
    // The background's own alpha is replaced by 255, so the bitmap's transparent parts are blended
    // over a solid colour.
    const ARGB opaque = 0xFF000000u | (background & 0xFFFFFF);
    for (int y = 0; y < height; ++y) {
        std::vector<ARGB> row(static_cast<size_t>(width), opaque);
        view->WritePixels(RECT{0, y, width, y + 1}, PixelFormat32bppARGB, reinterpret_cast<unsigned char*>(row.data()), 0);
    }
    // Declared after the view so that it is destroyed first, while the bitmap it draws on still
    // exists.
    std::unique_ptr<Graphics> graphics(Graphics::FromImage(view.get()));
    if (graphics) graphics->DrawImage(*bitmap, 0, 0, width, height, 0, 0, width, height);
    return handle;
}
