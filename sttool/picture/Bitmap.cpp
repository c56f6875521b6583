/*
 * Creates pictures over owned or borrowed pixels and copies rectangles between them and a caller's
 * rows, converting the format on the way. Both ways of making a bitmap check size and format
 * before any field is set, so the row arithmetic can rely on them. The conversion of a row is left
 * to ConvertPixelRow; the rectangle functions only work out where each row starts on either side.
 */
#include "sttool/picture/Bitmap.h"

#include <algorithm>
#include <new>

#include "sttool/picture/PixelRows.h"

namespace Gdiplus {

namespace {

// The product is taken in 64 bits: 65536 by 65536 would overflow an int, but here it is 2^32 and
// refused as above 2^26.
bool SizeAllowed(int width, int height) {
    return width > 0 && height > 0 && int64_t{width} * height <= kMaxPicturePixels;
}

// A grey ramp, what an indexed picture holds before anything sets its colours.
std::vector<ARGB> DefaultPalette() {
    std::vector<ARGB> palette(256);
    for (unsigned k = 0; k < 256; ++k) palette[k] = 0xFF000000u | k << 16 | k << 8 | k;
    return palette;
}

}  // namespace

Bitmap* Bitmap::Create(int width, int height, PixelFormat format) {
    return Allocate(width, height, format, true);
}

Bitmap* Bitmap::CreateUncleared(int width, int height, PixelFormat format) {
    return Allocate(width, height, format, false);
}

Bitmap* Bitmap::Allocate(int width, int height, PixelFormat format, bool cleared) {
    if (!SizeAllowed(width, height) || !IsSupportedPixelFormat(format)) return nullptr;
    const int stride = PaddedRowBytes(width, format);
    auto* bitmap = new (std::nothrow) Bitmap();
    if (bitmap == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(stride) * height;
    // The trailing parentheses zero the array; the other form leaves the bytes indeterminate until
    // the caller writes them.
    bitmap->mOwned.reset(cleared ? new (std::nothrow) unsigned char[bytes]()
                                 : new (std::nothrow) unsigned char[bytes]);
    if (!bitmap->mOwned) {
        delete bitmap;
        return nullptr;
    }
    bitmap->mWidth = width;
    bitmap->mHeight = height;
    bitmap->mFormat = format;
    bitmap->mStride = stride;
    bitmap->mScan0 = bitmap->mOwned.get();
    if (format == PixelFormat8bppIndexed) bitmap->mPalette = DefaultPalette();
    return bitmap;
}

Bitmap* Bitmap::Wrap(unsigned char* pixels, int width, int height, int stride, PixelFormat format) {
    if (pixels == nullptr || !SizeAllowed(width, height) || !IsSupportedPixelFormat(format)) return nullptr;
    // Every row must hold its pixels.
    if (std::abs(int64_t{stride}) < int64_t{width} * (GetPixelFormatSize(format) / 8)) return nullptr;
    auto* bitmap = new (std::nothrow) Bitmap();
    if (bitmap == nullptr) return nullptr;
    bitmap->mWidth = width;
    bitmap->mHeight = height;
    bitmap->mFormat = format;
    // Row adds y * stride to the start, so with a negative stride the caller must pass the address
    // of the top row, which lies last in memory.
    bitmap->mStride = stride;
    // mOwned stays empty, so deleting this bitmap leaves the caller's memory alone.
    bitmap->mScan0 = pixels;
    if (format == PixelFormat8bppIndexed) bitmap->mPalette = DefaultPalette();
    return bitmap;
}

Status Bitmap::ReadPixels(const RECT& rect, PixelFormat format, unsigned char* out, ptrdiff_t outStride) const {
    if (IsEmptyRect(rect) || !CanConvertPixels(mFormat, format)) return InvalidParameter;
    const int bytesPerPixel = GetPixelFormatSize(mFormat) / 8;
    const ARGB* palette = mPalette.empty() ? nullptr : mPalette.data();
    // The caller's rows count from the rectangle's top: with top 5, picture row 5 lands at the
    // start of out.
    for (int y = rect.top; y < rect.bottom; ++y)
        ConvertPixelRow(Row(y) + static_cast<ptrdiff_t>(rect.left) * bytesPerPixel, mFormat, palette,
                        out + (y - rect.top) * outStride, format, rect.right - rect.left);
    return Ok;
}

Status Bitmap::ReadAllRows(PixelFormat format, std::vector<unsigned char>& rows, int* stride) const {
    *stride = PaddedRowBytes(mWidth, format);
    try {
        rows.resize(static_cast<size_t>(*stride) * mHeight);
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    }
    return ReadPixels(RECT{0, 0, mWidth, mHeight}, format, rows.data(), *stride);
}

Status Bitmap::WritePixels(const RECT& rect, PixelFormat format, const unsigned char* in, ptrdiff_t inStride) {
    // The conversion check runs the other way round from ReadPixels: here the caller's format is
    // the source.
    if (IsEmptyRect(rect) || !CanConvertPixels(format, mFormat)) return InvalidParameter;
    const int bytesPerPixel = GetPixelFormatSize(mFormat) / 8;
    for (int y = rect.top; y < rect.bottom; ++y)
        ConvertPixelRow(in + (y - rect.top) * inStride, format, nullptr,
                        Row(y) + static_cast<ptrdiff_t>(rect.left) * bytesPerPixel, mFormat, rect.right - rect.left);
    return Ok;
}

RECT ClipToBitmap(const Bitmap& bitmap, const RECT& r) {
    RECT out{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, bitmap.GetWidth()),
             std::min(r.bottom, bitmap.GetHeight())};
    // A rectangle wholly outside can come out inverted: 20 to 30 across a picture 10 wide gives
    // left 20 and right 10. It is replaced by zeros.
    if (IsEmptyRect(out)) out = RECT{0, 0, 0, 0};
    return out;
}

bool Bitmap::IsOpaqueFormat() const {
    if (mFormat == PixelFormat24bppRGB) return true;
    // Any other format answers false without its pixels being looked at.
    if (mFormat != PixelFormat8bppIndexed) return false;
    for (ARGB c : mPalette)
        if ((c >> 24) != 0xFF) return false;
    return true;
}

}  // namespace Gdiplus
